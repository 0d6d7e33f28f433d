#include "model/ModelSignOut.h"

#include "auth/PKCEPairing.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::shared_ptr<RecordingStore> ModelSignOut::recordingStore() const {
    return model_.stack_->recordingStore();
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
    model_.stack_->stopCapturePipeline();
    model_.deps_.flows->resetPreMeetingReminders();
    model_.stack_->clearServerClients();
    model_.haloCallSnapshot_->setSession(nullptr);
    model_.recordingSession_.reset();
}

void ModelSignOut::forgetConsentStore() {
    model_.stack_->forgetConsentStore();
}

void ModelSignOut::forgetAuthorizations() {
    model_.stack_->forgetAuthorizations();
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
    if (signedOut)
        model_.stack_->closeNotesReadyGate();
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
