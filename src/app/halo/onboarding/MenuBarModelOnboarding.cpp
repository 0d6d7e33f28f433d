/*
 * Drives the first-run onboarding on the menu bar model: a stage held in haloOnboarding_ is moved
 * on by button handlers and by sign-in progress, then turned into a card for the Halo panel.
 * Permission signals and handlers alike go through syncHaloOnboarding, which asks
 * advancedOnboarding for the current step and shows it if the panel is free for it. An empty stage
 * means no onboarding is running. finishOnboarding clears it, records completion and hands the
 * panel back to the ordinary sign-in card.
 */
#include <QtCore/QPointer>

#include "consent/FirstRunState.h"
#include "halo/onboarding/HaloOnboardingFlow.h"
#include "halo/timing/HaloDelayScheduler.h"
#include "model/CaptureSessionControl.h"
#include "model/MenuBarModel.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

bool onboardingSignInInProgress(const SignInPhase& phase) {
    return phase.is<SignInPhase::PickOrg>() || phase.is<SignInPhase::WaitingForBrowser>() ||
           phase.is<SignInPhase::Registering>();
}

// The onboarding takes the panel only from nothing, a stuck upload, the update note or its own
// earlier step; every other card is the user's business first.
bool onboardingMayReplace(const std::optional<HaloSurface>& shown) {
    return !shown || shown->get<HaloStuckRecording>() || shown->get<HaloUpdatedNote>() ||
           shown->get<HaloOnboarding>();
}

}  // namespace

SignInView::Phase MenuBarModel::signInViewPhase(const SignInPhase& phase) {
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

void MenuBarModel::installOnboardingObservers() {
    haloOnboarding_->openMenu = [this] {
        if (hookInstalledOrLogged(openMenuFromOnboarding, "opening the status menu from onboarding"))
            openMenuFromOnboarding();
    };
    const auto sync = [this] { syncHaloOnboarding(); };
    connect(this, &MenuBarModel::microphoneGrantedChanged, this, sync);
    // This signal syncs too, though its flag does not enter the grants; a sync that changes
    // nothing ends at the equality test in syncHaloOnboarding.
    connect(this, &MenuBarModel::systemAudioGrantedChanged, this, sync);
    connect(this, &MenuBarModel::systemAudioAuthorizationChanged, this, sync);
    connect(this, &MenuBarModel::notificationsGrantedChanged, this, sync);
}

std::optional<HaloOnboarding> MenuBarModel::advancedOnboarding() {
    auto& stage = haloOnboarding_->stage;
    if (!stage)
        return std::nullopt;
    using Stage = HaloOnboardingFlow::Stage;
    // At most one move per call. Someone whose pairing is already settled stays on welcome until
    // onboardingGetStarted sets signIn; the sync that follows it then goes straight on to
    // permissions.
    if (stage->kind == Stage::Kind::signIn && onboardingPairingSettled())
        stage = Stage::permissions();
    else if (stage->kind == Stage::Kind::welcome && onboardingSignInInProgress(signInPhase_))
        stage = Stage::signIn();
    switch (stage->kind) {
        case Stage::Kind::welcome:
            return HaloOnboarding{HaloOnboarding::Step::welcome()};
        case Stage::Kind::signIn:
            return HaloOnboarding{HaloOnboarding::Step::signIn(onboardingSignIn())};
        case Stage::Kind::permissions:
            return HaloOnboarding{HaloOnboarding::Step::permissions(onboardingGrants())};
        case Stage::Kind::done:
            break;
    }
    return HaloOnboarding{HaloOnboarding::Step::done(stage->nextLine)};
}

void MenuBarModel::syncHaloOnboarding() {
    auto step = advancedOnboarding();
    if (!step)
        return;
    HaloSurface candidate(std::move(*step));
    // When another card holds the panel, the stage may still have advanced; the step can then
    // appear at a later sync, once that card is gone.
    if (haloSurface_ == candidate || !onboardingMayReplace(haloSurface_))
        return;
    setHaloSurface(std::move(candidate));
}

OnboardingGrants MenuBarModel::onboardingGrants() const {
    // Qualified because the member of the same name hides the free function.
    return ruzovired::onboardingGrants(microphoneGranted_, systemAudioAuthorization_, notificationsGranted_);
}

// An error is the user's to see only once they tried to sign in; the e-mail only once paired.
HaloSignIn MenuBarModel::onboardingSignIn() const {
    HaloSignIn card{signInViewPhase(signInPhase_),
                    signIn_->workspaceName(),
                    std::nullopt,
                    hasResidualCredentials_,
                    std::nullopt,
                    signIn_->offeredLink()};
    if (haloSignInAttempted_)
        card.lastError = lastError_;
    if (signInPhase_.is<SignInPhase::Paired>()) {
        if (const auto identity = signedInIdentity())
            card.email = identity->email;
    }
    return card;
}

bool MenuBarModel::onboardingPairingSettled() const {
    // Keeps the sign-in step up while a sign-in is running, even if isPaired_ is already true, and
    // while haloSignInShowsPaired_ is set.
    if (haloSignInShowsPaired_ || onboardingSignInInProgress(signInPhase_))
        return false;
    return isPaired_ || signInPhase_.is<SignInPhase::Paired>();
}

void MenuBarModel::onboardingGetStarted() {
    if (!haloOnboarding_->isAt(HaloOnboardingFlow::Stage::Kind::welcome))
        return;
    haloOnboarding_->stage = HaloOnboardingFlow::Stage::signIn();
    syncHaloOnboarding();
}

void MenuBarModel::beginSignInFromOnboarding() {
    signIn_->begin();
    haloSignInAttempted_ = true;
    // Undoes the mark finishOnboarding leaves when the onboarding ends in the middle of a sign-in.
    haloSignInClosedByUser = false;
    syncHaloSignIn();
}

void MenuBarModel::onboardingContinue() {
    if (!haloOnboarding_->isAt(HaloOnboardingFlow::Stage::Kind::permissions))
        return;
    std::optional<std::string> nextLine;
    if (const auto next =
            statusMenu().inputs(deps_.now ? deps_.now() : std::chrono::system_clock::now()).nextMeeting)
        nextLine = "Next: " + next->title + " \u00b7 " + next->time;
    haloOnboarding_->stage = HaloOnboardingFlow::Stage::done(std::move(nextLine));
    syncHaloOnboarding();
    haloOnboarding_->doneDwell->cancel();
    // The timer may fire after the model is destroyed; the QPointer is null by then and the
    // callback does nothing.
    QPointer<MenuBarModel> self(this);
    haloOnboarding_->doneDwell->schedule(onboardingDoneSeconds, [self] {
        if (self)
            self->finishOnboarding();
    });
}

void MenuBarModel::finishOnboarding() {
    // A second call returns here, so completion is recorded and the menu opened once per run.
    if (!haloOnboarding_->stage)
        return;
    // Cleared before the surface is touched, so a sync set off by the calls below finds no stage
    // and cannot bring the onboarding card back.
    haloOnboarding_->stage.reset();
    haloOnboarding_->doneDwell->cancel();
    if (deps_.defaults)
        FirstRunState(*deps_.defaults).markComplete();
    if (haloSurface_ && haloSurface_->get<HaloOnboarding>())
        setHaloSurface(std::nullopt);
    // A sign-in still running is not cancelled, just marked as closed; otherwise the sign-in
    // card's state is reset, so that nothing from the onboarding carries over into the
    // syncHaloSignIn below.
    if (onboardingSignInInProgress(signInPhase_)) {
        haloSignInClosedByUser = true;
    } else {
        haloSignInAttempted_ = false;
        haloSignInClosedByUser = false;
        haloSignInShowsPaired_ = false;
        haloSignInDwell_->cancel();
    }
    syncHaloSignIn();
    // The menu is not opened over a running recording.
    if (!(recordingSession_ && recordingSession_->isRunning()))
        haloOnboarding_->openMenu();
}

}  // namespace ruzovired
