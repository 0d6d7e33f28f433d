#pragma once

#include <optional>
#include <string>

#include "SignInView.h"

namespace ruzovired {

// What the sign-in card shows, alone or as the onboarding's sign-in step. Texts compare byte-wise.
struct HaloSignIn {
    SignInView::Phase phase = SignInView::Phase::signedOut();
    std::optional<std::string> workspaceName;
    std::optional<std::string> lastError;
    bool showsStartOver = false;
    std::optional<std::string> email;

    bool operator==(const HaloSignIn&) const = default;
};

}  // namespace ruzovired
