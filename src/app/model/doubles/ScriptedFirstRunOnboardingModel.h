#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/onboarding/FirstRunOnboardingModel.h"

namespace ruzovired {

// The model the first run reads, as a test sets it: the pairing, phase, grants, sign-in step,
// recordings, next meeting and panel it answers with; the sign-in card's operations are noted in
// order ("begin sign-in", "card away", "forget card", "sync card") and the grants' observer is
// kept for the test to call. Test thread only.
class ScriptedFirstRunOnboardingModel final : public FirstRunOnboardingModel {
  public:
    bool paired = false;
    SignInPhase phase;
    OnboardingGrants shownGrants;
    std::function<void()> grantsChanged;
    HaloSignIn step;
    bool cardShowsPaired = false;
    bool recording = false;
    std::shared_ptr<RecordingStore> store;
    std::vector<std::filesystem::path> folders;
    std::optional<HaloMenuStatus::MeetingLine> next;
    std::optional<HaloSurface> surface;
    std::vector<std::string> calls;

    bool isPaired() const override { return paired; }
    const SignInPhase& signInPhase() const override { return phase; }
    OnboardingGrants grants() const override { return shownGrants; }
    void observeGrants(std::function<void()> changed) override { grantsChanged = std::move(changed); }
    HaloSignIn signInStep() const override { return step; }
    bool signInCardShowsPaired() const override { return cardShowsPaired; }
    void beginSignIn() override { calls.emplace_back("begin sign-in"); }
    void keepSignInCardAway() override { calls.emplace_back("card away"); }
    void forgetSignInCard() override { calls.emplace_back("forget card"); }
    void syncSignInCard() override { calls.emplace_back("sync card"); }
    bool recordingRuns() const override { return recording; }
    std::shared_ptr<RecordingStore> recordingStore() const override { return store; }
    std::vector<std::filesystem::path> recordingFolders() const override { return folders; }
    std::optional<HaloMenuStatus::MeetingLine> nextMeeting(Instant) const override { return next; }
    std::optional<HaloSurface> haloSurface() const override { return surface; }
    void setHaloSurface(std::optional<HaloSurface> value) override {
        calls.emplace_back(value ? "show" : "hide");
        surface = std::move(value);
    }
};

}  // namespace ruzovired
