/*
 * Carries out the separate steps of a sign-out on the model, and answers what the sign-out needs
 * to know about recordings and files. The steps reach the model partly through its public setters
 * and partly through its internal parts. Each step stands alone and none calls another, so their
 * overall order is the caller's to choose.
 */
#include "model/ModelSignOut.h"

#include "auth/PKCEPairing.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/account/PairingCredentials.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::shared_ptr<RecordingStore> ModelSignOut::recordingStore() const {
    return model_.parts_->stack_->recordingStore();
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

// The capture pipeline is stopped first, while the server clients are still in place; they are
// cleared only afterwards.
void ModelSignOut::dropWorkspaceStack() {
    model_.parts_->stack_->stopCapturePipeline();
    model_.parts_->deps_.flows->resetPreMeetingReminders();
    model_.parts_->stack_->clearServerClients();
    // The call snapshot lets go of the session before the model drops its own hold on it, so the
    // snapshot is not left pointing at a session the model has given up.
    model_.parts_->haloCallSnapshot_->setSession(nullptr);
    model_.parts_->recordingSession_.reset();
}

void ModelSignOut::forgetConsentStore() {
    model_.parts_->stack_->forgetConsentStore();
}

void ModelSignOut::forgetAuthorizations() {
    model_.parts_->stack_->forgetAuthorizations();
}

void ModelSignOut::clearWorkspaceCards() {
    model_.setPendingConsent(std::nullopt);
    model_.setPendingClassification(nullptr);
    model_.parts_->deps_.flows->syncHaloClassify();
    model_.parts_->pollOutcomes_->forgetKillSwitch();
}

// With signedOut false the armed starts stay scheduled and the notes-ready gate is left as it is;
// the recording id, consent surfaces, state and meeting list are reset either way.
void ModelSignOut::returnToRest(bool signedOut) {
    if (signedOut)
        model_.flowMap().armedStarts().cancelAll();
    model_.setRecordingMeetingId(std::nullopt);
    model_.parts_->deps_.flows->clearConsentSurfaces();
    model_.setState(MenuBarState::idle);
    model_.setMeetings(MeetingListState::notCheckedYet());
    if (signedOut)
        model_.parts_->stack_->closeNotesReadyGate();
}

void ModelSignOut::forgetSignInAttempt() {
    // The pairing part may be absent, and then there is no attempt to forget.
    if (model_.parts_->pairing_)
        model_.parts_->pairing_->forgetPendingAttempt();
}

void ModelSignOut::refreshCredentialPresence() {
    model_.flowMap().pairingCredentials().refresh();
}

}  // namespace ruzovired
