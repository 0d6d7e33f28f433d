#pragma once

#include <optional>
#include <string>

#include "halo/signin/SignInView.h"

namespace ruzovired {

// What the sign-in card shows, alone or as the onboarding's sign-in step. Texts compare byte-wise.
struct HaloSignIn {
    SignInView::Phase phase = SignInView::Phase::signedOut();
    std::optional<std::string> workspaceName;
    std::optional<std::string> lastError;
    bool showsStartOver = false;
    std::optional<std::string> email;
    // The waiting attempt's sign-in page, offered to copy into a browser.
    std::optional<std::string> signInLink;
    // The opener told that no browser opened for the page: reopening it is no way on.
    bool browserDidNotOpen = false;

    bool operator==(const HaloSignIn&) const = default;
};

}  // namespace ruzovired
