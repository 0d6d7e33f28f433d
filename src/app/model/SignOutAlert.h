#pragma once

#include <optional>
#include <string>

namespace ruzovired {

// The confirmation asked before a sign-out: a warning with the stranded-recordings sentence when
// uploads are waiting (or cannot be counted). A value; the view shows it, the first button confirms.
struct SignOutAlert {
    std::string title;
    std::string informativeText;
    std::string confirmAction;
    std::string cancelAction;

    // `pendingCount`: the recordings waiting to upload, or nothing when they could not be counted.
    static SignOutAlert forPendingCount(std::optional<int> pendingCount);

    bool operator==(const SignOutAlert&) const = default;
};

}  // namespace ruzovired
