/*
 * Carries out on the central model the steps that SignOutFlow puts in order. The session is
 * fetched first so that it can be stopped, the stack, consent store, authorizations and cards go
 * only after the credentials were deleted, and the return to rest runs either way. The last step
 * reads the keyring again, so the published pairing follows what is really stored.
 */
#include "model/account/ModelSignOut.h"

#include "auth/PKCEPairing.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/account/PairingCredentials.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::shared_ptr<RecordingStore> ModelSignOut::recordingStore() const {
    return ModelInternals::of(model_).stack_->recordingStore();
}

std::shared_ptr<CaptureSessionControl> ModelSignOut::recordingSession() const {
    return model_.recordingSession();
}

std::filesystem::path ModelSignOut::stateRoot() const {
    return model_.flowMap().recordingsFolderFlow().stateRoot();
}

std::filesystem::path ModelSignOut::meetingDecisionsFile() const {
    return model_.meetingDecisionsURL();
}

void ModelSignOut::setSignOutConfirmShown(bool shown) {
    model_.setSignOutConfirmShown(shown);
}

void ModelSignOut::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

// The capture pipeline stops while the server clients still exist, and the halo's snapshot lets go
// of the session before the model drops its own pointer.
void ModelSignOut::dropWorkspaceStack() {
    ModelInternals::of(model_).stack_->stopCapturePipeline();
    ModelInternals::of(model_).deps_.flows->resetPreMeetingReminders();
    ModelInternals::of(model_).stack_->clearServerClients();
    ModelInternals::of(model_).haloCallSnapshot_->setSession(nullptr);
    ModelInternals::of(model_).recordingSession_.reset();
}

void ModelSignOut::forgetConsentStore() {
    ModelInternals::of(model_).stack_->forgetConsentStore();
}

void ModelSignOut::forgetAuthorizations() {
    ModelInternals::of(model_).stack_->forgetAuthorizations();
}

void ModelSignOut::clearWorkspaceCards() {
    model_.setPendingConsent(std::nullopt);
    model_.setPendingClassification(nullptr);
    ModelInternals::of(model_).deps_.flows->syncHaloClassify();
    ModelInternals::of(model_).pollOutcomes_->forgetKillSwitch();
}

// After a failed sign-out the computer is still paired, so the armed starts and the notes-ready
// gate are left alone; only the recording id, consent surfaces, state and meeting list are reset.
void ModelSignOut::returnToRest(bool signedOut) {
    if (signedOut)
        model_.flowMap().armedStarts().cancelAll();
    model_.setRecordingMeetingId(std::nullopt);
    ModelInternals::of(model_).deps_.flows->clearConsentSurfaces();
    model_.setState(MenuBarState::idle);
    model_.setMeetings(MeetingListState::notCheckedYet());
    if (signedOut)
        ModelInternals::of(model_).stack_->closeNotesReadyGate();
}

// Without a pairing object there is no attempt to forget.
void ModelSignOut::forgetSignInAttempt() {
    if (ModelInternals::of(model_).pairing_)
        ModelInternals::of(model_).pairing_->forgetPendingAttempt();
}

void ModelSignOut::refreshCredentialPresence() {
    model_.flowMap().pairingCredentials().refresh();
}

}  // namespace ruzovired
