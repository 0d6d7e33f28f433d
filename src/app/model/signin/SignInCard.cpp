/*
 * Decides from the sign-in phase and three flags whether the Halo offers a sign-in card, and puts
 * it on the panel or takes it off. A phase change updates the flags and asks the flows for a sync,
 * which compares the candidate with the surface shown and writes only a difference. The flags
 * outlast a single phase, so a failure can still be tied to the user's attempt; forgetting clears
 * them together with the dwell.
 */
#include "model/signin/SignInCard.h"

#include "halo/timing/HaloDelayScheduler.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/signin/SignInCardModel.h"

namespace ruzovired {
namespace {

// A phase that passes none of the four tests is drawn as signed out.
SignInView::Phase viewPhase(const SignInPhase& phase) {
    if (const auto* pick = std::get_if<SignInPhase::PickOrg>(&phase.value))
        return SignInView::Phase::pickOrg(pick->orgs);
    if (const auto* paired = std::get_if<SignInPhase::Paired>(&phase.value))
        return SignInView::Phase::paired(paired->deviceId);
    if (phase.is<SignInPhase::WaitingForBrowser>())
        return SignInView::Phase::waitingForBrowser();
    if (phase.is<SignInPhase::Registering>())
        return SignInView::Phase::registering();
    return SignInView::Phase::signedOut();
}

bool underWay(const SignInPhase& phase) {
    return phase.is<SignInPhase::PickOrg>() || phase.is<SignInPhase::WaitingForBrowser>() ||
           phase.is<SignInPhase::Registering>();
}

}  // namespace

SignInCard::SignInCard(Dependencies dependencies, SignInCardModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("SignInCard", deps_.flows, "the model's flows");
    requireCollaborator("SignInCard", deps_.dwell, "a dwell scheduler");
}

// The e-mail stays empty here; the callers fill it in for the paired phase alone.
HaloSignIn SignInCard::card() const {
    return HaloSignIn{viewPhase(model_.signInPhase()), model_.workspaceName(), model_.lastError(),
                      model_.hasResidualCredentials(), std::nullopt,           model_.offeredLink(),
                      model_.browserDidNotOpen()};
}

// A user's close hides the card for the rest of a running attempt, never a failed one.
std::optional<HaloSignIn> SignInCard::candidate() const {
    if (model_.onboardingRuns())
        return std::nullopt;
    HaloSignIn shown = card();
    const SignInPhase& phase = model_.signInPhase();
    if (phase.is<SignInPhase::Paired>()) {
        // Being paired is not enough: without the flag set on the step from registering, no
        // confirmation is offered.
        if (!showsPaired_)
            return std::nullopt;
        shown.lastError.reset();
        shown.showsStartOver = false;
        shown.email = model_.signedInEmail();
        return shown;
    }
    if (phase.is<SignInPhase::SignedOut>()) {
        // An empty sentence counts as no error, and an error left in the model stays off the card
        // once the attempt is forgotten.
        if (!attempted_ || !shown.lastError || shown.lastError->empty())
            return std::nullopt;
        return shown;
    }
    // Tested after the two resting phases, so a card closed while waiting still comes up when the
    // attempt falls back to signed out with an error.
    if (closedByUser_)
        return std::nullopt;
    return shown;
}

// An error is the user's to see only once they tried to sign in; the e-mail only once paired.
HaloSignIn SignInCard::onboardingStep() const {
    HaloSignIn step = card();
    if (!attempted_)
        step.lastError.reset();
    if (model_.signInPhase().is<SignInPhase::Paired>())
        step.email = model_.signedInEmail();
    return step;
}

void SignInCard::sync() {
    if (model_.onboardingRuns()) {
        model_.syncOnboarding();
        return;
    }
    const auto shownSurface = model_.haloSurface();
    const bool showsSignIn = shownSurface && shownSurface->get<HaloSignIn>();
    const auto next = candidate();
    if (!next) {
        // Only a sign-in card is taken away; another surface on the panel is left alone.
        if (showsSignIn)
            model_.setHaloSurface(std::nullopt);
        return;
    }
    HaloSurface surface(*next);
    if (shownSurface == surface)
        return;
    // A sign-in card may always give way to its newer state; the gate is asked only about other
    // surfaces.
    if (!showsSignIn && !HaloSurface::consentGateMayReplace(shownSurface))
        return;
    model_.setHaloSurface(std::move(surface));
}

// Paired straight from registering shows the card's confirmation for a short dwell.
void SignInCard::phaseDidChange(const SignInPhase& previous) {
    const SignInPhase& phase = model_.signInPhase();
    if (underWay(phase))
        attempted_ = true;
    // Registering to paired within an attempt sets the flag for 2 s; signed out to paired does
    // not. The flag is set before the sync below, which would otherwise find no candidate.
    if (phase.is<SignInPhase::Paired>() && previous.is<SignInPhase::Registering>() && attempted_) {
        showsPaired_ = true;
        std::weak_ptr<SignInCard> weak = weak_from_this();
        // An earlier dwell is cancelled first, or it could end this confirmation too soon.
        deps_.dwell->cancel();
        deps_.dwell->schedule(pairedDwellSeconds, [weak] {
            if (const auto self = weak.lock())
                self->dwellEnded();
        });
    }
    deps_.flows->syncHaloSignIn();
}

void SignInCard::dwellEnded() {
    // With the flags cleared the paired phase has no candidate, so the sync that follows removes
    // the confirmation.
    forget();
    sync();
}

// While the attempt runs the card only stays away; a finished one is forgotten.
void SignInCard::close() {
    const auto shown = model_.haloSurface();
    if (!shown || !shown->get<HaloSignIn>())
        return;
    const SignInPhase& phase = model_.signInPhase();
    if (phase.is<SignInPhase::Paired>() || phase.is<SignInPhase::SignedOut>()) {
        forget();
        sync();
    } else {
        // The attempt stays marked, so its later failure is still offered.
        closedByUser_ = true;
    }
    // The running branch does not sync, and a sync during the onboarding returns before touching
    // the panel, so the card is taken down here.
    model_.setHaloSurface(std::nullopt);
}

void SignInCard::reopen() {
    markAttempt();
    deps_.flows->syncHaloSignIn();
}

void SignInCard::markAttempt() {
    attempted_ = true;
    closedByUser_ = false;
}

void SignInCard::keepAway() {
    closedByUser_ = true;
}

void SignInCard::bringBack() {
    closedByUser_ = false;
}

void SignInCard::forgetAttempt() {
    attempted_ = false;
}

void SignInCard::forget() {
    attempted_ = false;
    closedByUser_ = false;
    showsPaired_ = false;
    deps_.dwell->cancel();
}

}  // namespace ruzovired
