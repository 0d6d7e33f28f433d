#pragma once

#include <string>
#include <vector>

namespace ruzovired {

// What the Software Update window says: its paragraphs, and whether it offers to install (then its
// buttons are "Install and Relaunch" and "Later", else one button that closes it). A value.
struct UpdateWindowContent {
    std::vector<std::string> paragraphs;
    bool offersInstall = false;

    bool operator==(const UpdateWindowContent&) const = default;
};

}  // namespace ruzovired
