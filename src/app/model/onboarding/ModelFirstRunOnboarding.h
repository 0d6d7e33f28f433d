#pragma once

#include "model/onboarding/FirstRunOnboardingModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the first run and its onboarding read it: the pairing, the sign-in and its
// card, the grants and their change signals, the recordings, the status menu's next meeting and
// the panel. Main thread only; the model owns it and outlives it.
class ModelFirstRunOnboarding final : public FirstRunOnboardingModel {
  public:
    explicit ModelFirstRunOnboarding(MenuBarModel& model) : model_(model) {}

    bool isPaired() const override;
    const SignInPhase& signInPhase() const override;
    OnboardingGrants grants() const override;
    void observeGrants(std::function<void()> changed) override;
    HaloSignIn signInStep() const override;
    bool signInCardShowsPaired() const override;
    void beginSignIn() override;
    void keepSignInCardAway() override;
    void forgetSignInCard() override;
    void syncSignInCard() override;
    bool recordingRuns() const override;
    std::shared_ptr<RecordingStore> recordingStore() const override;
    std::vector<std::filesystem::path> recordingFolders() const override;
    std::optional<HaloMenuStatus::MeetingLine> nextMeeting(Instant now) const override;
    std::optional<HaloSurface> haloSurface() const override;
    void setHaloSurface(std::optional<HaloSurface> surface) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
