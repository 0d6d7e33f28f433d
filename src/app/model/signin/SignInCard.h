#pragma once

#include <memory>
#include <optional>

#include "halo/HaloSignIn.h"
#include "model/SignInPhase.h"

namespace ruzovired {

class CentralModelFlows;
class HaloDelayScheduler;
class SignInCardModel;

// The Halo's sign-in card: offered while a sign-in runs (unless the user closed it for that
// attempt), for 2 s once paired straight from registering, and after a failed attempt of the user's
// own; never while the onboarding runs, which shows the sign-in as one of its steps. It takes the
// panel only from what the consent gate may replace. Lives on the main thread, owned through a
// shared pointer by the central model; a dwell ending after the card is gone does nothing. Throws
// std::invalid_argument without the model's flows or the dwell's scheduler; past that it never throws.
class SignInCard final : public std::enable_shared_from_this<SignInCard> {
  public:
    struct Dependencies {
        // Brings the card up to date after a change of phase or a reopening.
        std::shared_ptr<CentralModelFlows> flows;
        // Holds the paired confirmation.
        std::shared_ptr<HaloDelayScheduler> dwell;
    };
    static constexpr double pairedDwellSeconds = 2;

    // The model must outlive the card.
    SignInCard(Dependencies dependencies, SignInCardModel& model);

    // The card the panel would show now; nothing: none.
    std::optional<HaloSignIn> candidate() const;
    // The onboarding's sign-in step: an error only once the user tried, the e-mail once paired.
    HaloSignIn onboardingStep() const;
    // Publishes the candidate, takes a shown card away when there is none, or syncs the onboarding
    // while it runs.
    void sync();
    // A phase under way marks the attempt; paired straight from registering shows the confirmation.
    void phaseDidChange(const SignInPhase& previous);

    // The user's close: a finished attempt is forgotten, a running one only keeps the card away.
    void close();
    // The menu's request: the card comes back in the current phase.
    void reopen();
    // The user's own attempt: its failure is offered and a closed card comes back on the next sync.
    void markAttempt();
    // Keeps the card away for the rest of the running attempt.
    void keepAway();
    // A card the user closed comes back on the next sync.
    void bringBack();
    // No failure of the attempt is offered.
    void forgetAttempt();
    // Attempt, close and confirmation are all forgotten.
    void forget();

    bool attempted() const { return attempted_; }
    bool closedByUser() const { return closedByUser_; }
    bool showsPaired() const { return showsPaired_; }

  private:
    HaloSignIn card() const;
    void dwellEnded();

    Dependencies deps_;
    SignInCardModel& model_;
    bool attempted_ = false;
    bool closedByUser_ = false;
    bool showsPaired_ = false;
};

}  // namespace ruzovired
