/*
 * Turns the browser sign-in's reports into changes of the central model and calls to its flows.
 * Phase changes go through one method, which stores the phase before the card hears of it; the
 * report of a registered device uses it too, once the pairing state is set.
 */
#include "model/signin/ModelSignInProgress.h"

#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/account/PairingCredentials.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/services/ServerStack.h"
#include "model/signin/SignInCard.h"

namespace ruzovired {

const SignInPhase& ModelSignInProgress::signInPhase() const {
    return model_.signInPhase();
}

// The old phase is copied before the new one is stored: the card gets it as an argument and reads
// the new one from the model, so a mere reference could show it the same phase twice.
void ModelSignInProgress::moveSignInPhase(SignInPhase phase) {
    const SignInPhase previous = model_.signInPhase();
    model_.setSignInPhase(std::move(phase));
    model_.flowMap().signInCard().phaseDidChange(previous);
}

void ModelSignInProgress::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

bool ModelSignInProgress::handOnOpenedURL(const std::string& url) {
    return model_.handleOpenURL(url);
}

void ModelSignInProgress::bringBackSignInCard() {
    model_.flowMap().signInCard().bringBack();
}

void ModelSignInProgress::forgetSignInCardAttempt() {
    model_.flowMap().signInCard().forgetAttempt();
}

void ModelSignInProgress::syncSignInCard() {
    ModelInternals::of(model_).deps_.flows->syncHaloSignIn();
}

void ModelSignInProgress::refreshCredentialPresence() {
    model_.flowMap().pairingCredentials().refresh();
}

// The paired flag is passed back as it stands; only the leftovers are raised.
void ModelSignInProgress::keepResidualCredentials() {
    ModelInternals::of(model_).setPaired(model_, model_.isPaired(), true);
}

void ModelSignInProgress::deviceRegistered(const std::string& deviceId) {
    ModelInternals::of(model_).setPaired(model_, true, false);
    model_.setSessionExpired(false);
    ModelInternals::of(model_).healthHooks_->syncExternalReasons();
    moveSignInPhase({SignInPhase::Paired{deviceId}});
    // Without a configuration the stack is not started, yet the phase is already paired.
    if (model_.env())
        model_.flowMap().serverStack().startConsentAndCapture(*model_.env());
    if (model_.flowMap().firstRunOnboarding().isComplete())
        return;
    ModelInternals::of(model_).deps_.flows->refreshPermissionGrants();
    model_.flowMap().firstRunOnboarding().applyDecision(FirstRunDecision::Moment::pairing);
}

void ModelSignInProgress::signInCompleted(bool sameAttempt) {
    // An overtaken attempt sends no signal, but the notices' authorization is refreshed either
    // way.
    if (model_.isPaired() && sameAttempt)
        emit model_.signInCompleted();
    ModelInternals::of(model_).desktopNotices_->refreshAuthorization();
}

}  // namespace ruzovired
