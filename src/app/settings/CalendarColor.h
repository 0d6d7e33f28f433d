#pragma once

#include <optional>
#include <string_view>

#include <QtGui/QColor>

namespace ruzovired {

// The colour a calendar is shown in, from the text the server sends: six hexadecimal digits after
// at most one leading "#", read as opaque sRGB; nothing for any other text (each user draws its own
// fallback). A pure function, safe on any thread.
std::optional<QColor> colorFromCalendarHex(std::string_view hex);

}  // namespace ruzovired
