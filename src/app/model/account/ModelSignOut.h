#pragma once

#include "model/account/SignOutModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as a sign-out takes it down: its recordings and session, its stack, ledgers
// and cards, its screens and the pairing it reads again. Main thread only; the model owns it and
// outlives it.
class ModelSignOut final : public SignOutModel {
  public:
    explicit ModelSignOut(MenuBarModel& model) : model_(model) {}

    std::shared_ptr<RecordingStore> recordingStore() const override;
    std::shared_ptr<CaptureSessionControl> recordingSession() const override;
    std::filesystem::path stateRoot() const override;
    std::filesystem::path meetingDecisionsFile() const override;
    void setSignOutConfirmShown(bool shown) override;
    void setLastError(std::optional<std::string> sentence) override;
    void dropWorkspaceStack() override;
    void forgetConsentStore() override;
    void forgetAuthorizations() override;
    void clearWorkspaceCards() override;
    void returnToRest(bool signedOut) override;
    void forgetSignInAttempt() override;
    void refreshCredentialPresence() override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
