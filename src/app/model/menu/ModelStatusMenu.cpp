/*
 * Forwards the status menu's reads and actions to the central model and keeps no state of its own.
 * Plain state comes from the model's own accessors, while work that belongs to a flow, such as
 * consent, nudges, sign-in, polling or upload retries, is reached through flowMap(), and the
 * settings pages and next meeting row through ModelInternals. A flow is looked up at the moment of
 * the call and not cached. The one answer worked out here is whether a recording session is live.
 */
#include "model/menu/ModelStatusMenu.h"

#include "meetings/hidden/MeetingHiding.h"
#include "model/CaptureSessionControl.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/account/SignOutFlow.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingNudge.h"
#include "model/library/RecordedMeetings.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/recording/ConsentGate.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"
#include "model/signin/SignInCard.h"

namespace ruzovired {

MenuBarState ModelStatusMenu::state() const {
    return model_.state();
}

bool ModelStatusMenu::isPaired() const {
    return model_.isPaired();
}

bool ModelStatusMenu::sessionExpired() const {
    return model_.sessionExpired();
}

bool ModelStatusMenu::hasResidualCredentials() const {
    return model_.hasResidualCredentials();
}

const std::optional<std::string>& ModelStatusMenu::lastError() const {
    // Passes on a reference, so a caller that needs the text past a later setLastError copies it,
    // as StatusMenuFlow does when it fills its inputs.
    return model_.lastError();
}

void ModelStatusMenu::setLastError(std::optional<std::string> value) {
    model_.setLastError(std::move(value));
}

bool ModelStatusMenu::notificationsGranted() const {
    return model_.notificationsGranted();
}

const std::optional<RuzoviredMeeting>& ModelStatusMenu::pendingConsent() const {
    return model_.pendingConsent();
}

const PendingUploadSummary& ModelStatusMenu::pendingUploads() const {
    // The summary RecordedMeetings::refresh publishes, so it is as fresh as the last refresh that
    // could list the store.
    return model_.pendingUploads();
}

const MeetingListState& ModelStatusMenu::meetings() const {
    return model_.meetings();
}

const std::optional<std::string>& ModelStatusMenu::promotedMeetingId() const {
    return model_.promotedMeetingId();
}

const std::optional<std::string>& ModelStatusMenu::startingMeetingId() const {
    return model_.startingMeetingId();
}

const std::optional<std::string>& ModelStatusMenu::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

const std::vector<RuzoviredMeeting>& ModelStatusMenu::lastPolledMeetings() const {
    return model_.lastPolledMeetings();
}

bool ModelStatusMenu::sessionIsLive() const {
    // The session may be absent, so it is tested before it is asked; one that exists but no longer
    // runs also counts as not live.
    const auto& session = model_.recordingSession();
    return session && session->isRunning();
}

bool ModelStatusMenu::killSwitchOn() const {
    return model_.killSwitchOn();
}

const std::optional<RecordingAutoStop>& ModelStatusMenu::pendingAutoStop() const {
    return model_.pendingAutoStop();
}

const std::optional<StatusMenuModel::Instant>& ModelStatusMenu::pendingAutoStopDeadline() const {
    return model_.pendingAutoStopDeadline();
}

HaloMenuStatus::SettingsPages ModelStatusMenu::settingsPages() const {
    return ModelInternals::of(model_).grants_->settingsPages();
}

const SignInPhase& ModelStatusMenu::signInPhase() const {
    return model_.signInPhase();
}

bool ModelStatusMenu::signInClosedByUser() const {
    return model_.flowMap().signInCard().closedByUser();
}

const std::optional<std::string>& ModelStatusMenu::signInWorkspaceName() const {
    return model_.flowMap().signIn().workspaceName();
}

double ModelStatusMenu::pollClockSkew() const {
    // A number of seconds as a double; StatusMenuFlow adds it to its own clock to reach the
    // server's time.
    return model_.pollClockSkew();
}

StatusMenuModel::Instant ModelStatusMenu::pollClockNow() const {
    // The arming pass's clock, which StatusMenuFlow uses when it looks for a nudge to put back on
    // the Halo.
    return model_.flowMap().armingPass().pollClockNow();
}

std::optional<UpcomingMeetingRow> ModelStatusMenu::nextMeetingRow() const {
    return ModelInternals::of(model_).nextMeetingRow();
}

std::optional<HaloConsent> ModelStatusMenu::consentOfferCard(const UpcomingMeetingRow& row) const {
    // Empty when the gate offers no card for the row; StatusMenuFlow then reports that the menu
    // changed or declines to show a refusal.
    return model_.flowMap().consentGate().offerCard(row);
}

void ModelStatusMenu::stopPreRoll() {
    // StatusMenuFlow calls this when the user skips the meeting whose countdown is on the Halo,
    // before the card is answered.
    model_.flowMap().consentGate().stopPreRoll();
}

std::optional<HaloNudge> ModelStatusMenu::nudgeCandidate(Instant now,
                                                         const std::optional<UpcomingMeetingRow>& row,
                                                         bool includeDismissed) const {
    // With includeDismissed false, a dismissed nudge is returned again only after
    // forgetNudgeDismissal, which is why StatusMenuFlow calls that first.
    return model_.flowMap().meetingNudge().candidate(now, row, includeDismissed);
}

bool ModelStatusMenu::nudgeDismissed(const std::string& meetingExternalId) const {
    return model_.flowMap().meetingNudge().dismissed(meetingExternalId);
}

void ModelStatusMenu::forgetNudgeDismissal(const std::string& meetingExternalId) {
    model_.flowMap().meetingNudge().forgetDismissal(meetingExternalId);
}

void ModelStatusMenu::showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) {
    // Takes the reason along for the log, unlike setHaloSurface below, which fills or empties the
    // slot without one.
    model_.showHaloSurface(std::move(surface), reason);
}

void ModelStatusMenu::setHaloSurface(std::optional<HaloSurface> surface) {
    model_.setHaloSurface(std::move(surface));
}

void ModelStatusMenu::openSettingsPane(SettingsPane pane) {
    model_.openSettingsPane(pane);
}

void ModelStatusMenu::requestSignOutFromMenu() {
    model_.flowMap().signOut().requestFromMenu();
}

void ModelStatusMenu::reopenHaloSignInCard() {
    model_.flowMap().signInCard().reopen();
}

bool ModelStatusMenu::recordNowFromHaloShowingRefusal(Instant now) {
    // The result tells the menu whether the recording start accepted the press; the refusal itself
    // is handled by that flow.
    return model_.flowMap().recordingStart().recordNowShowingRefusal(now);
}

bool ModelStatusMenu::reopenHaloConsentGate(const std::string& expecting) {
    // The expected id goes along so that the gate can compare it with the meeting it holds now,
    // which may have moved while the menu was open.
    return model_.flowMap().consentGate().reopen(expecting);
}

void ModelStatusMenu::unskipMeeting(const std::string& meetingExternalId) {
    model_.flowMap().meetingDecisions().unskipMeeting(meetingExternalId);
}

void ModelStatusMenu::showHaloStopCard() {
    model_.showHaloStopCard();
}

UploadRetry::EveryRun ModelStatusMenu::retryEveryFailedUpload(UploadRetry::EveryDone done) {
    // The returned value tells how the run began, while done receives the refusals; the callback
    // is moved because it may own captured state.
    return model_.flowMap().uploadRetry().retryEveryFailed(std::move(done));
}

void ModelStatusMenu::refreshRecordedMeetings() {
    // Called after an upload retry, so that the summary, stuck rows and notice match what the
    // retry left in the store.
    model_.flowMap().recordedMeetings().refresh();
}

std::shared_ptr<const MeetingHiding> ModelStatusMenu::meetingHideClient() const {
    // Shared ownership lets a worker finish its server call with this client even if the stack
    // lets go of it meanwhile.
    return model_.flowMap().serverStack().meetingHideClient();
}

void ModelStatusMenu::requestImmediatePoll() {
    model_.flowMap().polling().requestImmediatePoll();
}

std::function<void(const RevocationSyncLoop::Notice&)> ModelStatusMenu::placeRevocationNotice() const {
    // Returned by value, so the caller can carry the hook to a worker without touching the model
    // there. It may be empty, and StatusMenuFlow tests it before posting.
    return model_.flowMap().desktopNotices().hooks().placeRevocationNotice;
}

}  // namespace ruzovired
