/*
 * Holds the fixed wording that the updater puts into window content and the window puts on its
 * title and buttons, plus the builder of the offer sentence.
 */
#pragma once

#include <string>
#include <string_view>

namespace ruzovired {

// The texts of the Software Update window.
struct UpdateCopy {
    static constexpr std::string_view windowTitle = "Software Update";
    static constexpr std::string_view upToDate = "Orvik is up to date.";
    // Also shown when an install the user started fails for a reason other than a verification or
    // install error.
    static constexpr std::string_view checkFailed = "Orvik couldn't check for updates. Try again later.";
    static constexpr std::string_view notVerified =
        "The update couldn't be verified, so it wasn't installed.";
    // Follows the offer as a second paragraph when there is no installation to replace.
    static constexpr std::string_view cannotUpdateItself =
        "This copy of Orvik can't update itself. Update it the way you installed it, for example with "
        "your system's package manager.";
    static constexpr std::string_view installAndRelaunch = "Install and Relaunch";
    static constexpr std::string_view later = "Later";
    static constexpr std::string_view dismiss = "OK";

    // "Orvik <version> (<build>) is available — you have <display>."
    static std::string available(std::string_view version, std::string_view build, std::string_view running);
};

}  // namespace ruzovired
