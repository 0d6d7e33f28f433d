#include "model/ApplicationFlows.h"

#include <string>

#include "model/MenuBarModel.h"
#include "model/arming/MeetingPrompts.h"
#include "model/library/RecordedMeetings.h"
#include "model/notices/DesktopNotices.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/recording/ConsentGate.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/signin/SignInCard.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "support/RawValue.h"
#include "support/SkippedHookLog.h"
#include "upload/UploadRetryGate.h"

namespace ruzovired {

void ApplicationFlows::attach(MenuBarModel& model) {
    model_ = &model;
    if (kickBeforeAttach_) {
        model.owedRequests().kickDrain(*kickBeforeAttach_);
        kickBeforeAttach_.reset();
    }
}

MenuBarModel* ApplicationFlows::attached(std::string_view call) const {
    if (!model_)
        logSkippedHook(std::string(call) + " before the model was attached");
    return model_.data();
}

void ApplicationFlows::applyPollOutcome(const MeetingPoller::PollOutcome& outcome,
                                        const std::shared_ptr<MeetingPolling>& poller) {
    if (const auto model = attached("applyPollOutcome"))
        model->applyPollOutcome(outcome, poller);
}

void ApplicationFlows::skipMeeting(const RuzoviredMeeting& meeting) {
    if (const auto model = attached("skipMeeting"))
        model->meetingDecisions().skipMeeting(meeting);
}

void ApplicationFlows::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    if (const auto model = attached("recordRequested"))
        model->meetingDecisions().recordRequested(meeting, pressed);
}

void ApplicationFlows::armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                  std::chrono::system_clock::time_point decidedAt) {
    if (const auto model = attached("armMeeting"))
        model->meetingDecisions().armMeeting(meeting, disclosureTextVersion, decidedAt);
}

void ApplicationFlows::startAgreedRecording(const RuzoviredMeeting& meeting,
                                            std::int64_t disclosureTextVersion, bool pressed) {
    if (const auto model = attached("startAgreedRecording"))
        model->meetingDecisions().startAgreedRecording(meeting, disclosureTextVersion, pressed);
}

void ApplicationFlows::stopRecording(CaptureStopReason reason) {
    if (const auto model = attached("stopRecording"))
        model->recordingStop().stopAndKeep(reason);
}

void ApplicationFlows::showHaloStopCard() {
    if (const auto model = attached("showHaloStopCard"))
        model->showHaloStopCard();
}

void ApplicationFlows::kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) {
    if (model_) {
        model_->owedRequests().kickDrain(scope);
    } else {
        kickBeforeAttach_ = scope;
    }
}

void ApplicationFlows::refreshRecordedMeetings() {
    if (const auto model = attached("refreshRecordedMeetings"))
        model->recordedMeetings().refresh();
}

void ApplicationFlows::syncHaloClassify() {
    if (const auto model = attached("syncHaloClassify"))
        model->haloSurfaceChoice().syncClassify();
}

// The coordinator is always there; its prompts reach a server once the notices started with one.
bool ApplicationFlows::hasNotificationCoordinator() const {
    return model_ && model_->desktopNotices().delegate();
}

void ApplicationFlows::withdrawAllMeetingNotifications() {
    if (const auto model = attached("withdrawAllMeetingNotifications"))
        model->meetingPrompts().coordinator()->withdrawAll();
}

void ApplicationFlows::withdrawNotesReadyNotifications() {
    if (const auto model = attached("withdrawNotesReadyNotifications"))
        model->withdrawNotesReadyNotifications();
}

void ApplicationFlows::startNotifications() {
    if (const auto model = attached("startNotifications"))
        model->startSystemNotifications();
}

void ApplicationFlows::refreshNotificationAuthorization() {
    if (const auto model = attached("refreshNotificationAuthorization"))
        model->desktopNotices().refreshAuthorization();
}

void ApplicationFlows::refreshPermissionGrants() {
    if (const auto model = attached("refreshPermissionGrants"))
        model->permissionGrants().read();
}

void ApplicationFlows::presentFirstRunIfNeeded() {
    if (const auto model = attached("presentFirstRunIfNeeded"))
        model->firstRunOnboarding().presentIfNeeded();
}

void ApplicationFlows::resetPreMeetingReminders() {
    if (const auto model = attached("resetPreMeetingReminders"))
        model->preMeetingReminders().reset();
}

void ApplicationFlows::syncHaloSignIn() {
    if (const auto model = attached("syncHaloSignIn"))
        model->signInCard().sync();
}

// Sign-out takes every consent question off the Halo and ends the pre-roll.
void ApplicationFlows::clearConsentSurfaces() {
    const auto model = attached("clearConsentSurfaces");
    if (!model)
        return;
    model->consentGate().stopPreRoll();
    const auto shown = model->haloSurface();
    if (shown && (shown->get<HaloConsent>() || shown->get<HaloCountdown>() || shown->get<HaloCallConsent>()))
        model->setHaloSurface(std::nullopt);
}

void ApplicationFlows::startHaloCallDetection() {
    if (const auto model = attached("startHaloCallDetection"))
        model->unplannedCalls().startDetection();
}

void ApplicationFlows::startCallEndWatching() {
    if (const auto model = attached("startCallEndWatching"))
        model->autoStop().startCallEndWatching();
}

bool ApplicationFlows::recordNowFromHalo(std::chrono::system_clock::time_point now) {
    const auto model = attached("recordNowFromHalo");
    return model && model->unplannedCalls().recordNow(now);
}

std::optional<std::string> ApplicationFlows::adhocRecordingRefusalSentence() const {
    if (!model_)
        return std::nullopt;
    const auto refusal = model_->unplannedCalls().adhocRefusal();
    return refusal ? refusal->sentence : std::nullopt;
}

void ApplicationFlows::autoStopFullDiskRecording(WriteStopReason reason) {
    if (const auto model = attached("autoStopFullDiskRecording"))
        model->autoStop().stopForWriteFailure(reason);
}

void ApplicationFlows::autoStopRecording(AutoStopReason reason) {
    if (const auto model = attached("autoStopRecording"))
        model->autoStop().autoStop(reason);
}

void ApplicationFlows::finishPendingAutoStop() {
    if (const auto model = attached("finishPendingAutoStop"))
        model->autoStop().settle();
}

void ApplicationFlows::completePairing(const std::string& url) {
    const auto model = attached("completePairing");
    if (!model)
        return;
    if (!model->pairing()) {
        logSkippedHook("completing a sign-in without a configured sign-in");
        return;
    }
    model->signIn().complete(url);
}

void ApplicationFlows::retryUpload(const Uuid& itemId, std::function<void(std::optional<std::string>)> done) {
    if (model_) {
        model_->retryUpload(itemId, std::move(done));
    } else if (done) {
        done(std::string(UploadRetryGate::signedOutRefusal));
    }
}

}  // namespace ruzovired
