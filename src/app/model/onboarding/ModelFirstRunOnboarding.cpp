/*
 * Answers the onboarding's questions by forwarding them to the central model and the flows in its
 * flow map. It keeps no state beyond the model reference, so each answer reflects the moment of
 * the call. Changes travel the other way through Qt signals, which run the callback handed to
 * observeGrants().
 */
#include "model/onboarding/ModelFirstRunOnboarding.h"

#include "model/CaptureSessionControl.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/services/ServerStack.h"
#include "model/signin/BrowserSignIn.h"
#include "model/signin/SignInCard.h"

namespace ruzovired {

bool ModelFirstRunOnboarding::isPaired() const {
    return model_.isPaired();
}

const SignInPhase& ModelFirstRunOnboarding::signInPhase() const {
    return model_.signInPhase();
}

OnboardingGrants ModelFirstRunOnboarding::grants() const {
    return onboardingGrants(model_.microphoneGranted(), model_.systemAudioAuthorization(),
                            model_.notificationsGranted());
}

// The model is both sender and context object, so Qt drops the connections when it is destroyed.
// Each connection holds its own copy of the callback, and one refresh that changes several grants
// runs it several times; the callback has to tolerate that. The authorization signal is needed
// besides the granted one because grants() is built from the authorization.
void ModelFirstRunOnboarding::observeGrants(std::function<void()> changed) {
    QObject::connect(&model_, &MenuBarModel::microphoneGrantedChanged, &model_, changed);
    QObject::connect(&model_, &MenuBarModel::systemAudioGrantedChanged, &model_, changed);
    QObject::connect(&model_, &MenuBarModel::systemAudioAuthorizationChanged, &model_, changed);
    QObject::connect(&model_, &MenuBarModel::notificationsGrantedChanged, &model_, changed);
}

HaloSignIn ModelFirstRunOnboarding::signInStep() const {
    return model_.flowMap().signInCard().onboardingStep();
}

bool ModelFirstRunOnboarding::signInCardShowsPaired() const {
    return model_.flowMap().signInCard().showsPaired();
}

void ModelFirstRunOnboarding::beginSignIn() {
    // The attempt is marked on the card only after it has begun; the caller syncs the card
    // afterwards.
    model_.flowMap().signIn().begin();
    model_.flowMap().signInCard().markAttempt();
}

void ModelFirstRunOnboarding::keepSignInCardAway() {
    model_.flowMap().signInCard().keepAway();
}

void ModelFirstRunOnboarding::forgetSignInCard() {
    model_.flowMap().signInCard().forget();
}

void ModelFirstRunOnboarding::syncSignInCard() {
    model_.flowMap().signInCard().sync();
}

bool ModelFirstRunOnboarding::recordingRuns() const {
    // The session pointer may be null, which counts as not recording.
    const auto& session = model_.recordingSession();
    return session && session->isRunning();
}

std::shared_ptr<RecordingStore> ModelFirstRunOnboarding::recordingStore() const {
    return model_.flowMap().serverStack().recordingStore();
}

std::vector<std::filesystem::path> ModelFirstRunOnboarding::recordingFolders() const {
    // The two paths may be equal or nested; this list does not remove repeats, the caller does.
    return {model_.flowMap().recordingsFolderFlow().stateRoot(),
            model_.flowMap().recordingsFolderFlow().current().audioRoot()};
}

std::optional<HaloMenuStatus::MeetingLine> ModelFirstRunOnboarding::nextMeeting(Instant now) const {
    // Taken from the status menu's own inputs, so the done step and the menu name the same meeting
    // for the same time.
    return model_.statusMenu().inputs(now).nextMeeting;
}

std::optional<HaloSurface> ModelFirstRunOnboarding::haloSurface() const {
    return model_.haloSurface();
}

void ModelFirstRunOnboarding::setHaloSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

}  // namespace ruzovired
