#pragma once

#include "model/signin/SignInCardModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the Halo's sign-in card reads it: the sign-in's phase, error and workspace,
// the keyring's leftovers and user, the onboarding and the panel. Main thread only; the model owns
// it and outlives it.
class ModelSignInCard final : public SignInCardModel {
  public:
    explicit ModelSignInCard(MenuBarModel& model) : model_(model) {}

    const SignInPhase& signInPhase() const override;
    std::optional<std::string> lastError() const override;
    bool hasResidualCredentials() const override;
    std::optional<std::string> workspaceName() const override;
    std::optional<std::string> offeredLink() const override;
    bool browserDidNotOpen() const override;
    std::optional<std::string> signedInEmail() const override;
    bool onboardingRuns() const override;
    void syncOnboarding() override;
    std::optional<HaloSurface> haloSurface() const override;
    void setHaloSurface(std::optional<HaloSurface> surface) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
