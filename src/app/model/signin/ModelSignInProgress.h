#pragma once

#include "model/signin/SignInProgress.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the browser sign-in reports to it: its published phase, error and pairing
// state, the Halo's sign-in card, and the stack and first run it brings up once the computer is
// registered. Main thread only; the model owns it and outlives it.
class ModelSignInProgress final : public SignInProgress {
  public:
    explicit ModelSignInProgress(MenuBarModel& model) : model_(model) {}

    const SignInPhase& signInPhase() const override;
    void moveSignInPhase(SignInPhase phase) override;
    void setLastError(std::optional<std::string> sentence) override;
    bool handOnOpenedURL(const std::string& url) override;
    void bringBackSignInCard() override;
    void forgetSignInCardAttempt() override;
    void syncSignInCard() override;
    void refreshCredentialPresence() override;
    void keepResidualCredentials() override;
    void deviceRegistered(const std::string& deviceId) override;
    void signInCompleted(bool sameAttempt) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
