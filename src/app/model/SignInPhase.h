#pragma once

#include <string>
#include <variant>
#include <vector>

#include "auth/RuzoviredOrg.h"

namespace ruzovired {

// Where the browser sign-in stands; the Halo sign-in card and the menu follow it. A value type, read
// on the main thread.
struct SignInPhase {
    struct SignedOut {
        bool operator==(const SignedOut&) const = default;
    };
    struct WaitingForBrowser {
        bool operator==(const WaitingForBrowser&) const = default;
    };
    struct Registering {
        bool operator==(const Registering&) const = default;
    };
    struct PickOrg {
        std::vector<RuzoviredOrg> orgs;
        bool operator==(const PickOrg&) const = default;
    };
    struct Paired {
        std::string deviceId;
        bool operator==(const Paired&) const = default;
    };

    std::variant<SignedOut, WaitingForBrowser, Registering, PickOrg, Paired> value = SignedOut{};

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }

    bool operator==(const SignInPhase&) const = default;
};

}  // namespace ruzovired
