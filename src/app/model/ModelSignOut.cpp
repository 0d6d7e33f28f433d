#include "model/ModelSignOut.h"

#include "auth/PKCEPairing.h"
#include "consent/AuthorizationStore.h"
#include "consent/ConsentStore.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "notifications/notes/NotesReadyGate.h"

namespace ruzovired {

std::shared_ptr<RecordingStore> ModelSignOut::recordingStore() const {
    return model_.recordingStore();
}

std::shared_ptr<CaptureSessionControl> ModelSignOut::recordingSession() const {
    return model_.recordingSession();
}

std::filesystem::path ModelSignOut::stateRoot() const {
    return model_.stateRoot();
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

void ModelSignOut::dropWorkspaceStack() {
    model_.stopCapturePipeline();
    model_.deps_.flows->resetPreMeetingReminders();
    model_.clearServerClients();
    model_.haloCallSnapshot_->setSession(nullptr);
    model_.recordingSession_.reset();
}

void ModelSignOut::forgetConsentStore() {
    if (!model_.consentStore_)
        return;
    try {
        model_.consentStore_->deleteAll();
    } catch (const std::exception&) {
        // Left for the next sign-out; nothing here depends on it.
    }
    model_.consentStore_.reset();
}

void ModelSignOut::forgetAuthorizations() {
    if (!model_.authorizations_)
        return;
    model_.authorizations_->deleteAll();
    model_.authorizations_.reset();
}

void ModelSignOut::clearWorkspaceCards() {
    model_.setPendingConsent(std::nullopt);
    model_.setPendingClassification(nullptr);
    model_.deps_.flows->syncHaloClassify();
    model_.pollOutcomes_->forgetKillSwitch();
}

void ModelSignOut::returnToRest(bool signedOut) {
    if (signedOut)
        model_.cancelArmedStarts();
    model_.setRecordingMeetingId(std::nullopt);
    model_.deps_.flows->clearConsentSurfaces();
    model_.setState(MenuBarState::idle);
    model_.setMeetings(MeetingListState::notCheckedYet());
    if (signedOut && model_.notesReadyGate_)
        model_.notesReadyGate_->close();
}

void ModelSignOut::forgetSignInAttempt() {
    if (model_.pairing_)
        model_.pairing_->forgetPendingAttempt();
    model_.pendingOrgId_ = model_.env_ ? model_.env_->defaultOrgId() : std::nullopt;
}

void ModelSignOut::refreshCredentialPresence() {
    model_.refreshCredentialPresence();
}

}  // namespace ruzovired
