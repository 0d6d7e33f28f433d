#pragma once

#include <string>
#include <vector>

namespace ruzovired {

// A verified sign-out: the account names of the items that read back empty, ascending.
struct SignOutOutcome {
    std::vector<std::string> cleared;

    friend bool operator==(const SignOutOutcome&, const SignOutOutcome&) = default;
};

}  // namespace ruzovired
