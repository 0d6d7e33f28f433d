/*
 * Answers reads of the model's state from the private parts object and forwards a few calls to the
 * services held there. Most getters return a field as it stands, with no locking, which fits a
 * model used only on the main thread. Larger values come back as const references into the parts,
 * so they show later changes and must be copied by a caller that wants to keep the old value. A
 * few answers are worked out at the call instead, and the pane setters pass through the shared
 * publishing helper so that views hear of the change.
 */
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/recording/PermissionGrantsFlow.h"

namespace ruzovired {

// Dereferences the pointer kept in the dependencies, so it has to be filled before the first call,
// either by the caller or with the application's own flows as the model is made.
auto MenuBarModel::flows() const -> CentralModelFlows& {
    return *parts_->deps_.flows;
}

auto MenuBarModel::flowMap() const -> const ModelFlowMap& {
    return parts_->flowMap_;
}

auto MenuBarModel::state() const -> MenuBarState {
    return parts_->state_;
}

auto MenuBarModel::meters() const -> const std::optional<VUMeterReadings>& {
    return parts_->meters_;
}

auto MenuBarModel::signInPhase() const -> const SignInPhase& {
    return parts_->signInPhase_;
}

auto MenuBarModel::isPaired() const -> bool {
    return parts_->isPaired_;
}

auto MenuBarModel::lastError() const -> const std::optional<std::string>& {
    return parts_->lastError_;
}

auto MenuBarModel::signOutConfirmShown() const -> bool {
    return parts_->signOutConfirmShown_;
}

auto MenuBarModel::meetings() const -> const MeetingListState& {
    return parts_->meetings_;
}

auto MenuBarModel::promotedMeetingId() const -> const std::optional<std::string>& {
    return parts_->promotedMeetingId_;
}

auto MenuBarModel::showElapsed() const -> bool {
    return parts_->showElapsed_;
}

auto MenuBarModel::startingMeetingId() const -> const std::optional<std::string>& {
    return parts_->startingMeetingId_;
}

auto MenuBarModel::hasResidualCredentials() const -> bool {
    return parts_->hasResidualCredentials_;
}

auto MenuBarModel::pendingAutoStopDeadline() const -> const std::optional<Instant>& {
    return parts_->pendingAutoStopDeadline_;
}

auto MenuBarModel::pendingUploads() const -> const PendingUploadSummary& {
    return parts_->pendingUploads_;
}

// The reference is to the model's own pointer: a caller that needs the card past the next
// assignment copies the shared_ptr, which also keeps the card alive.
auto MenuBarModel::pendingClassification() const -> const std::shared_ptr<ClassifyCard>& {
    return parts_->pendingClassification_;
}

auto MenuBarModel::signOutPendingCount() const -> const std::optional<int>& {
    return parts_->signOutPendingCount_;
}

auto MenuBarModel::sessionExpired() const -> bool {
    return parts_->sessionExpired_;
}

auto MenuBarModel::pendingConsent() const -> const std::optional<RuzoviredMeeting>& {
    return parts_->pendingConsent_;
}

auto MenuBarModel::microphoneGranted() const -> bool {
    return parts_->microphoneGranted_;
}

// A field of its own beside the authorization below, each with its own setter and signal; neither
// getter is derived from the other.
auto MenuBarModel::systemAudioGranted() const -> bool {
    return parts_->systemAudioGranted_;
}

auto MenuBarModel::systemAudioAuthorization() const -> AudioCaptureAuthorization {
    return parts_->systemAudioAuthorization_;
}

auto MenuBarModel::notificationsGranted() const -> bool {
    return parts_->notificationsGranted_;
}

// Asked of the credentials part at each call. There is no published copy and no change signal for
// it, so a view has to ask again.
auto MenuBarModel::credentialsUnreadable() const -> bool {
    return parts_->credentials_->unreadable();
}

auto MenuBarModel::env() const -> const std::optional<AppEnvironment>& {
    return parts_->env_;
}

auto MenuBarModel::keychainService() const -> const std::string& {
    return parts_->keychainService_;
}

auto MenuBarModel::pairing() const -> const std::shared_ptr<PKCEPairing>& {
    return parts_->pairing_;
}

auto MenuBarModel::haloCallSnapshot() -> HaloCallDetectionSnapshot& {
    return *parts_->haloCallSnapshot_;
}

auto MenuBarModel::eventLog() const -> const std::shared_ptr<EventLogRelay>& {
    return parts_->eventLog_;
}

auto MenuBarModel::credentialStore() const -> const std::shared_ptr<CredentialStore>& {
    return parts_->store_;
}

auto MenuBarModel::recordingSession() const -> const std::shared_ptr<CaptureSessionControl>& {
    return parts_->recordingSession_;
}

auto MenuBarModel::recordingMeetingId() const -> const std::optional<std::string>& {
    return parts_->recordingMeetingId_;
}

auto MenuBarModel::lastPolledMeetings() const -> const std::vector<RuzoviredMeeting>& {
    return parts_->lastPolledMeetings_;
}

auto MenuBarModel::meetingStartPolicy() const -> MeetingStartPolicy {
    return parts_->meetingStartPolicy_;
}

auto MenuBarModel::stopAtMeetingEnd() const -> bool {
    return parts_->stopAtMeetingEnd_;
}

auto MenuBarModel::notifyUpcoming() const -> bool {
    return parts_->notifyUpcoming_;
}

auto MenuBarModel::pendingAutoStop() const -> const std::optional<RecordingAutoStop>& {
    return parts_->pendingAutoStop_;
}

// Hands the surface and its reason to the surface choice instead of writing the field, so the
// reason given here can replace the kind's default in the event log.
auto MenuBarModel::showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) -> void {
    parts_->surfaceChoice_->show(std::move(surface), reason);
}

// True means recording is switched off: the pre-meeting inputs report recording as enabled by the
// organization only while this flag is false.
auto MenuBarModel::killSwitchOn() const -> bool {
    return parts_->killSwitchDisabled_;
}

// Only stores the flag. No signal is emitted and no arming pass runs from here, so a change takes
// effect when a later check reads it.
auto MenuBarModel::setKillSwitchOn(bool disabled) -> void {
    parts_->killSwitchDisabled_ = disabled;
}

auto MenuBarModel::unsendableNotice() const -> const std::optional<LibraryRow>& {
    return parts_->unsendableNotice_;
}

auto MenuBarModel::settingsPane() const -> const std::optional<SettingsPane>& {
    return parts_->settingsPane_;
}

auto MenuBarModel::notificationSettings() const -> const std::optional<SettingsLauncher>& {
    return parts_->deps_.notificationSettings;
}

// The armed health may not exist, so it is tested before it is asked; without one the answer is
// nothing.
auto MenuBarModel::startRefusedAt() const -> std::optional<Instant> {
    return parts_->armedHealth_ ? parts_->armedHealth_->startRefusedAt() : std::nullopt;
}

std::optional<Url> MenuBarModel::apiBaseURL() const {
    // The environment is optional, and reading through an empty one would be undefined, so a build
    // without it yields no address.
    if (!parts_->env_)
        return std::nullopt;
    return parts_->env_->apiBaseURL();
}

// Passes the field together with its own signal, the pair that must stay matched for views to
// follow the right property.
void MenuBarModel::setSettingsPane(std::optional<SettingsPane> value) {
    publish(*this, parts_->settingsPane_, std::move(value), &MenuBarModel::settingsPaneChanged);
}

// The pane is written first, so a new window opens on it and an open one switches to it.
void MenuBarModel::openSettingsPane(SettingsPane pane) {
    setSettingsPane(pane);
    (void)parts_->deps_.openSettingsWindow(*this);
}

}  // namespace ruzovired
