#pragma once

#include <string>
#include <string_view>

#include "library/LibraryButtonStyle.h"

namespace ruzovired {

// One button of the action line under a row whose upload was given up; the value is the button's
// identity in that line. `LibraryStuckRowButton` is what the button shows and says for a title.
enum class LibraryStuckRowAction { retry, retrying, export_, delete_ };

struct LibraryStuckRowButton {
    std::string_view title;
    LibraryButtonStyle::Kind kind = LibraryButtonStyle::Kind::normal;
    bool enabled = true;
    std::string accessibleName;

    static LibraryStuckRowButton of(LibraryStuckRowAction action, std::string_view rowTitle);

    bool operator==(const LibraryStuckRowButton&) const = default;
};

}  // namespace ruzovired
