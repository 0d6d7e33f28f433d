#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/signin/SignInCardModel.h"

namespace ruzovired {

// The model the sign-in card reads, as a test sets it: the phase, error, workspace, link and
// e-mail it answers with, whether the onboarding runs, and the panel, whose every assignment is
// kept in order. Test thread only.
class ScriptedSignInCardModel final : public SignInCardModel {
  public:
    SignInPhase phase;
    std::optional<std::string> error;
    bool residual = false;
    std::optional<std::string> workspace;
    std::optional<std::string> link;
    bool noBrowser = false;
    std::optional<std::string> email;
    bool onboarding = false;
    int onboardingSyncs = 0;
    std::optional<HaloSurface> surface;
    std::vector<std::optional<HaloSurface>> published;

    const SignInPhase& signInPhase() const override { return phase; }
    std::optional<std::string> lastError() const override { return error; }
    bool hasResidualCredentials() const override { return residual; }
    std::optional<std::string> workspaceName() const override { return workspace; }
    std::optional<std::string> offeredLink() const override { return link; }
    bool browserDidNotOpen() const override { return noBrowser; }
    std::optional<std::string> signedInEmail() const override { return email; }
    bool onboardingRuns() const override { return onboarding; }
    void syncOnboarding() override { ++onboardingSyncs; }
    std::optional<HaloSurface> haloSurface() const override { return surface; }
    void setHaloSurface(std::optional<HaloSurface> value) override {
        surface = value;
        published.push_back(std::move(value));
    }
};

}  // namespace ruzovired
