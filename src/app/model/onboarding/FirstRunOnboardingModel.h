#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "halo/HaloSignIn.h"
#include "halo/HaloSurface.h"
#include "halo/onboarding/OnboardingGrants.h"
#include "menubar/HaloMenuStatus.h"
#include "model/SignInPhase.h"

namespace ruzovired {

class RecordingStore;

// What the first run and its onboarding read of the central model and ask of it: the pairing and
// the sign-in (whose step the sign-in card builds), the grants, the recordings that tell a first
// run from a later one, the next meeting and the panel. Called on the main thread only; nothing
// throws but `recordingFolders` when the state folder cannot be resolved.
class FirstRunOnboardingModel {
  public:
    using Instant = std::chrono::system_clock::time_point;

    virtual ~FirstRunOnboardingModel() = default;

    virtual bool isPaired() const = 0;
    virtual const SignInPhase& signInPhase() const = 0;
    virtual OnboardingGrants grants() const = 0;
    // Runs `changed` after every change of a grant the permissions step shows.
    virtual void observeGrants(std::function<void()> changed) = 0;

    // The sign-in step as the sign-in card builds it, and whether the card holds its paired
    // confirmation.
    virtual HaloSignIn signInStep() const = 0;
    virtual bool signInCardShowsPaired() const = 0;
    // The browser sign-in begins as the user's own attempt.
    virtual void beginSignIn() = 0;
    // The card stays away for the running attempt, or forgets a finished one.
    virtual void keepSignInCardAway() = 0;
    virtual void forgetSignInCard() = 0;
    virtual void syncSignInCard() = 0;

    virtual bool recordingRuns() const = 0;
    // Nothing while unpaired.
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;
    // Where a recording's folder may lie: the state root and the recordings folder.
    virtual std::vector<std::filesystem::path> recordingFolders() const = 0;
    // The next meeting as the status menu shows it at `now`.
    virtual std::optional<HaloMenuStatus::MeetingLine> nextMeeting(Instant now) const = 0;

    virtual std::optional<HaloSurface> haloSurface() const = 0;
    virtual void setHaloSurface(std::optional<HaloSurface> surface) = 0;
};

}  // namespace ruzovired
