/*
 * Passes each flow on to the object that carries it out, mostly one reached through the model's
 * flow map, otherwise the model itself. The class holds a plain reference and no other state, so
 * no call is checked for a missing model and the model must outlive this object. A few members add
 * a step of their own: clearing the consent surfaces looks at the card on show first, and
 * completing a sign-in first checks that one is configured.
 */
#include "model/ApplicationFlows.h"

#include <string>

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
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
    // The flow is looked up at each call, here and in the members below. This object is made
    // before the flows that call it, so a reference taken in the constructor could name one that
    // is not built yet.
    model_.flowMap().pollOutcomes().apply(outcome, poller);
}

void ApplicationFlows::skipMeeting(const RuzoviredMeeting& meeting) {
    model_.flowMap().meetingDecisions().skipMeeting(meeting);
}

void ApplicationFlows::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    model_.flowMap().meetingDecisions().recordRequested(meeting, pressed);
}

void ApplicationFlows::armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                  std::chrono::system_clock::time_point decidedAt) {
    // `decidedAt` goes along because the recording starts later than the user agreed; the
    // immediate start below takes no such time.
    model_.flowMap().meetingDecisions().armMeeting(meeting, disclosureTextVersion, decidedAt);
}

void ApplicationFlows::startAgreedRecording(const RuzoviredMeeting& meeting,
                                            std::int64_t disclosureTextVersion, bool pressed) {
    model_.flowMap().meetingDecisions().startAgreedRecording(meeting, disclosureTextVersion, pressed);
}

void ApplicationFlows::stopRecording(CaptureStopReason reason) {
    // This stop goes to the stop flow, while the automatic stops further down go to `autoStop()`
    // with reason types of their own.
    model_.flowMap().recordingStop().stopAndKeep(reason);
}

void ApplicationFlows::showHaloStopCard() {
    model_.showHaloStopCard();
}

void ApplicationFlows::kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) {
    model_.flowMap().owedRequests().kickDrain(scope);
}

void ApplicationFlows::refreshRecordedMeetings() {
    model_.flowMap().recordedMeetings().refresh();
}

void ApplicationFlows::syncHaloClassify() {
    model_.flowMap().haloSurfaceChoice().syncClassify();
}

// The coordinator is always there; its prompts reach a server once the notices started with one.
bool ApplicationFlows::hasNotificationCoordinator() const {
    return model_.flowMap().desktopNotices().delegate() != nullptr;
}

// The coordinator waits on the notification server, which may hang: never on the main thread.
void ApplicationFlows::withdrawAllMeetingNotifications() {
    model_.flowMap().meetingPrompts().onWorker(
        [](MeetingNotificationCoordinator& coordinator) { coordinator.withdrawAll(); }, [] {});
}

void ApplicationFlows::withdrawNotesReadyNotifications() {
    model_.withdrawNotesReadyNotifications();
}

void ApplicationFlows::startNotifications() {
    model_.startSystemNotifications();
}

void ApplicationFlows::refreshNotificationAuthorization() {
    model_.flowMap().desktopNotices().refreshAuthorization();
}

void ApplicationFlows::refreshPermissionGrants() {
    model_.flowMap().permissionGrants().read();
}

void ApplicationFlows::presentFirstRunIfNeeded() {
    model_.flowMap().firstRunOnboarding().presentIfNeeded();
}

void ApplicationFlows::resetPreMeetingReminders() {
    model_.flowMap().preMeetingReminders().reset();
}

void ApplicationFlows::syncHaloSignIn() {
    model_.flowMap().signInCard().sync();
}

// Sign-out takes every consent question off the Halo and ends the pre-roll.
void ApplicationFlows::clearConsentSurfaces() {
    // Runs whatever the Halo shows, so the pre-roll ends even when no card is up.
    model_.flowMap().consentGate().stopPreRoll();
    // Read only after the pre-roll has stopped, so the surface is judged as it stands by then. A
    // HaloCountdown on show is replaced by nothing; an empty Halo or a card of another kind is
    // left alone.
    const auto shown = model_.haloSurface();
    if (shown && (shown->get<HaloConsent>() || shown->get<HaloCountdown>() || shown->get<HaloCallConsent>()))
        model_.setHaloSurface(std::nullopt);
}

void ApplicationFlows::startHaloCallDetection() {
    model_.flowMap().unplannedCalls().startDetection();
}

void ApplicationFlows::startCallEndWatching() {
    model_.flowMap().autoStop().startCallEndWatching();
}

bool ApplicationFlows::recordNowFromHalo(std::chrono::system_clock::time_point now) {
    return model_.flowMap().unplannedCalls().recordNow(now);
}

std::optional<std::string> ApplicationFlows::adhocRecordingRefusalSentence() const {
    const auto refusal = model_.flowMap().unplannedCalls().adhocRefusal();
    // Nothing is answered in two cases: there is no refusal, or the refusal carries no sentence. A
    // caller must therefore not read an empty answer as leave to record.
    return refusal ? refusal->sentence : std::nullopt;
}

void ApplicationFlows::autoStopFullDiskRecording(WriteStopReason reason) {
    model_.flowMap().autoStop().stopForWriteFailure(reason);
}

void ApplicationFlows::autoStopRecording(AutoStopReason reason) {
    model_.flowMap().autoStop().autoStop(reason);
}

void ApplicationFlows::finishPendingAutoStop() {
    model_.flowMap().autoStop().settle();
}

void ApplicationFlows::completePairing(const std::string& url) {
    // A callback URL that comes in while the model has no pairing is logged and dropped, so the
    // sign-in flow is not entered without one.
    if (!model_.pairing()) {
        logSkippedHook("completing a sign-in without a configured sign-in");
        return;
    }
    model_.flowMap().signIn().complete(url);
}

void ApplicationFlows::retryUpload(const Uuid& itemId, std::function<void(std::optional<std::string>)> done) {
    // `done` is moved on and must not be used here afterwards; this member never calls it itself,
    // so the answer is left to the retry flow.
    model_.flowMap().uploadRetry().retry(itemId, std::move(done));
}

}  // namespace ruzovired
