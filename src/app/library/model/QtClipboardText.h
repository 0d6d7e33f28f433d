#pragma once

#include <string>

namespace ruzovired {

// The desktop's clipboard through Qt's: text put there replaces what the user had copied. Main
// thread only, with a QGuiApplication; nothing is reported, as Qt reports no failure.
namespace QtClipboardText {

void copy(const std::string& text);

}  // namespace QtClipboardText

}  // namespace ruzovired
