#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "consent/FirstRunDecision.h"
#include "halo/onboarding/HaloOnboarding.h"
#include "halo/onboarding/HaloOnboardingFlow.h"

namespace ruzovired {

class CentralModelFlows;
class Executor;
class FirstRunOnboardingModel;
class HaloDelayScheduler;
class UserDefaults;

// The first run and its onboarding on the Halo: at launch (and at the first pairing) the first-run
// decision either completes the first run at once, for a computer paired or with recordings, or
// welcomes the user; the onboarding then walks welcome, sign-in, permissions and a done step that
// holds 4 s before the first run is complete and the status menu opens. It takes the panel only
// from nothing, a stuck upload, the update note or its own earlier step. Lives on the main thread,
// owned through a shared pointer by the central model; a launch check or a done dwell ending after
// the flow is gone does nothing. Throws std::invalid_argument without the main executor, the
// model's operations, the clock, the done dwell's scheduler or the menu opener; past that it never
// throws.
class FirstRunOnboarding final : public std::enable_shared_from_this<FirstRunOnboarding> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        // Reads the grants again before the welcome shows.
        std::shared_ptr<CentralModelFlows> flows;
        // Nothing: no first run is kept, and none is offered.
        std::shared_ptr<UserDefaults> defaults;
        std::function<Instant()> now;
        // Holds the done step.
        std::shared_ptr<HaloDelayScheduler> doneDwell;
        // Asks for the status menu on a later turn, never inside the call.
        std::function<void()> openMenu;
        // The version whose update note this launch would show; nothing: none.
        std::optional<std::string> updateNoteVersion;
    };
    static constexpr double doneSeconds = 4.0;

    // The model must outlive the flow.
    FirstRunOnboarding(Dependencies dependencies, FirstRunOnboardingModel& model);

    // At launch, on the next turn of the main loop once the grants were read, so that the
    // onboarding shows them.
    void presentIfNeeded();
    void applyDecision(FirstRunDecision::Moment moment);
    bool isComplete() const;
    // Any recording counts: a live one, one in the store, or a recording folder in the recordings
    // folder or the state root.
    bool hasRecordings() const;
    const std::optional<std::string>& updateNoteVersion() const { return deps_.updateNoteVersion; }

    // The stage machine; its stage moves only through the members below and the first-run decision.
    HaloOnboardingFlow& onboarding() { return onboarding_; }
    bool runs() const { return onboarding_.stage.has_value(); }
    // Advances the stage by at most one step and gives the step to show; nothing while no stage is
    // set.
    std::optional<HaloOnboarding> advanced();
    // Publishes the current step unless it is already shown or a surface it yields to holds the panel.
    void sync();

    // The onboarding's buttons.
    void getStarted();
    void beginSignIn();
    void continueToDone();
    void finish();

  private:
    bool pairingSettled() const;

    Dependencies deps_;
    FirstRunOnboardingModel& model_;
    HaloOnboardingFlow onboarding_;
};

}  // namespace ruzovired
