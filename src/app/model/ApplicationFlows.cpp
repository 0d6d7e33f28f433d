#include "model/ApplicationFlows.h"

#include <string>

#include "model/MenuBarModel.h"
#include "model/arming/MeetingPrompts.h"
#include "model/autostop/AutoStopFlow.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/halo/SurfaceChoice.h"
#include "model/halo/UnplannedCalls.h"
#include "model/library/RecordedMeetings.h"
#include "model/notices/DesktopNotices.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/owed/OwedRequests.h"
#include "model/polling/PollOutcomes.h"
#include "model/recording/ConsentGate.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/reminders/PreMeetingReminders.h"
#include "model/signin/BrowserSignIn.h"
#include "model/signin/SignInCard.h"
#include "model/stopping/RecordingStopFlow.h"
#include "model/uploads/UploadRetry.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

void ApplicationFlows::applyPollOutcome(const MeetingPoller::PollOutcome& outcome,
                                        const std::shared_ptr<MeetingPolling>& poller) {
    model_.pollOutcomes().apply(outcome, poller);
}

void ApplicationFlows::skipMeeting(const RuzoviredMeeting& meeting) {
    model_.meetingDecisions().skipMeeting(meeting);
}

void ApplicationFlows::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    model_.meetingDecisions().recordRequested(meeting, pressed);
}

void ApplicationFlows::armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                  std::chrono::system_clock::time_point decidedAt) {
    model_.meetingDecisions().armMeeting(meeting, disclosureTextVersion, decidedAt);
}

void ApplicationFlows::startAgreedRecording(const RuzoviredMeeting& meeting,
                                            std::int64_t disclosureTextVersion, bool pressed) {
    model_.meetingDecisions().startAgreedRecording(meeting, disclosureTextVersion, pressed);
}

void ApplicationFlows::stopRecording(CaptureStopReason reason) {
    model_.recordingStop().stopAndKeep(reason);
}

void ApplicationFlows::showHaloStopCard() {
    model_.showHaloStopCard();
}

void ApplicationFlows::kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) {
    model_.owedRequests().kickDrain(scope);
}

void ApplicationFlows::refreshRecordedMeetings() {
    model_.recordedMeetings().refresh();
}

void ApplicationFlows::syncHaloClassify() {
    model_.haloSurfaceChoice().syncClassify();
}

// The coordinator is always there; its prompts reach a server once the notices started with one.
bool ApplicationFlows::hasNotificationCoordinator() const {
    return model_.desktopNotices().delegate() != nullptr;
}

void ApplicationFlows::withdrawAllMeetingNotifications() {
    model_.meetingPrompts().coordinator()->withdrawAll();
}

void ApplicationFlows::withdrawNotesReadyNotifications() {
    model_.withdrawNotesReadyNotifications();
}

void ApplicationFlows::startNotifications() {
    model_.startSystemNotifications();
}

void ApplicationFlows::refreshNotificationAuthorization() {
    model_.desktopNotices().refreshAuthorization();
}

void ApplicationFlows::refreshPermissionGrants() {
    model_.permissionGrants().read();
}

void ApplicationFlows::presentFirstRunIfNeeded() {
    model_.firstRunOnboarding().presentIfNeeded();
}

void ApplicationFlows::resetPreMeetingReminders() {
    model_.preMeetingReminders().reset();
}

void ApplicationFlows::syncHaloSignIn() {
    model_.signInCard().sync();
}

// Sign-out takes every consent question off the Halo and ends the pre-roll.
void ApplicationFlows::clearConsentSurfaces() {
    model_.consentGate().stopPreRoll();
    const auto shown = model_.haloSurface();
    if (shown && (shown->get<HaloConsent>() || shown->get<HaloCountdown>() || shown->get<HaloCallConsent>()))
        model_.setHaloSurface(std::nullopt);
}

void ApplicationFlows::startHaloCallDetection() {
    model_.unplannedCalls().startDetection();
}

void ApplicationFlows::startCallEndWatching() {
    model_.autoStop().startCallEndWatching();
}

bool ApplicationFlows::recordNowFromHalo(std::chrono::system_clock::time_point now) {
    return model_.unplannedCalls().recordNow(now);
}

std::optional<std::string> ApplicationFlows::adhocRecordingRefusalSentence() const {
    const auto refusal = model_.unplannedCalls().adhocRefusal();
    return refusal ? refusal->sentence : std::nullopt;
}

void ApplicationFlows::autoStopFullDiskRecording(WriteStopReason reason) {
    model_.autoStop().stopForWriteFailure(reason);
}

void ApplicationFlows::autoStopRecording(AutoStopReason reason) {
    model_.autoStop().autoStop(reason);
}

void ApplicationFlows::finishPendingAutoStop() {
    model_.autoStop().settle();
}

void ApplicationFlows::completePairing(const std::string& url) {
    if (!model_.pairing()) {
        logSkippedHook("completing a sign-in without a configured sign-in");
        return;
    }
    model_.signIn().complete(url);
}

void ApplicationFlows::retryUpload(const Uuid& itemId, std::function<void(std::optional<std::string>)> done) {
    model_.uploadRetry().retry(itemId, std::move(done));
}

}  // namespace ruzovired
