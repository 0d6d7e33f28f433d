/*
 * Passes each flow on to the model once one is attached. Before that, and again after the model is
 * destroyed, the QPointer is null and calls are dropped or answer false or nothing. Two members do
 * more without a model: an owed drain is remembered for `attach` to replay, and an upload retry is
 * answered with a refusal. Other calls made too early are not replayed, so the model has to be
 * attached before their effect matters.
 */
#include "model/BaselineModelFlows.h"

#include "model/MenuBarModel.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "support/RawValue.h"
#include "support/SystemLog.h"
#include "upload/UploadRetryGate.h"

namespace ruzovired {

void BaselineModelFlows::attach(MenuBarModel& model) {
    // Set before the replay, so that a kick coming back into this object meanwhile finds the
    // model; kept as waiting instead, it would be wiped by the reset below.
    model_ = &model;
    if (kickBeforeAttach_) {
        model.kickAdhocOwedDrain(*kickBeforeAttach_);
        // Emptied once replayed, so a second `attach` does not send the same scope again.
        kickBeforeAttach_.reset();
    }
}

void BaselineModelFlows::applyPollOutcome(const MeetingPoller::PollOutcome& outcome,
                                          const std::shared_ptr<MeetingPolling>& poller) {
    // This guard, repeated below, covers both a model not yet attached and one already destroyed,
    // since a QPointer clears itself when its object goes.
    if (model_)
        model_->applyPollOutcome(outcome, poller);
}

void BaselineModelFlows::skipMeeting(const RuzoviredMeeting& meeting) {
    if (model_)
        model_->skipMeeting(meeting);
}

void BaselineModelFlows::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    if (model_)
        model_->recordRequested(meeting, pressed);
}

void BaselineModelFlows::armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                    std::chrono::system_clock::time_point decidedAt) {
    if (model_)
        model_->armMeeting(meeting, disclosureTextVersion, decidedAt);
}

void BaselineModelFlows::startAgreedRecording(const RuzoviredMeeting& meeting,
                                              std::int64_t disclosureTextVersion, bool pressed) {
    if (model_)
        model_->startAgreedRecording(meeting, disclosureTextVersion, pressed);
}

void BaselineModelFlows::stopRecording(CaptureStopReason reason) {
    if (model_)
        model_->stopRecordingAndKeep(reason);
}

void BaselineModelFlows::showHaloStopCard() {
    if (model_)
        model_->showHaloStopCard();
}

void BaselineModelFlows::kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) {
    if (model_) {
        model_->kickAdhocOwedDrain(scope);
    } else {
        // Only the latest scope waits: kicks for scope A and then scope B before `attach` replay B
        // alone.
        kickBeforeAttach_ = scope;
    }
}

void BaselineModelFlows::refreshRecordedMeetings() {
    if (model_)
        model_->refreshRecordedMeetings();
}

void BaselineModelFlows::syncHaloClassify() {
    if (model_)
        model_->syncHaloClassify();
}

// The coordinator is always there; its prompts reach a server once the notices started with one.
bool BaselineModelFlows::hasNotificationCoordinator() const {
    return model_ && model_->notificationDelegate();
}

void BaselineModelFlows::withdrawAllMeetingNotifications() {
    if (model_)
        model_->notificationCoordinator()->withdrawAll();
}

void BaselineModelFlows::withdrawNotesReadyNotifications() {
    if (model_)
        model_->withdrawNotesReadyNotifications();
}

void BaselineModelFlows::startNotifications() {
    if (model_)
        model_->startSystemNotifications();
}

void BaselineModelFlows::refreshNotificationAuthorization() {
    if (model_)
        model_->refreshNotificationAuthorization();
}

void BaselineModelFlows::refreshPermissionGrants() {
    if (model_)
        model_->readPermissionGrants();
}

void BaselineModelFlows::presentFirstRunIfNeeded() {
    if (model_)
        model_->presentFirstRunIfNeeded();
}

void BaselineModelFlows::resetPreMeetingReminders() {
    if (model_)
        model_->resetPreMeetingReminders();
}

void BaselineModelFlows::syncHaloSignIn() {
    if (model_)
        model_->syncHaloSignIn();
}

// Sign-out takes every consent question off the Halo and ends the pre-roll.
void BaselineModelFlows::clearConsentSurfaces() {
    if (!model_)
        return;
    // The pre-roll ends first and whatever is on show; the surface is read afterwards, and only
    // one of the three consent cards is taken down.
    model_->stopHaloPreRoll();
    const auto shown = model_->haloSurface();
    if (shown && (shown->get<HaloConsent>() || shown->get<HaloCountdown>() || shown->get<HaloCallConsent>()))
        model_->setHaloSurface(std::nullopt);
}

void BaselineModelFlows::startHaloCallDetection() {
    if (model_)
        model_->startHaloCallDetection();
}

void BaselineModelFlows::startCallEndWatching() {
    if (model_)
        model_->startCallEndWatching();
}

bool BaselineModelFlows::recordNowFromHalo(std::chrono::system_clock::time_point now) {
    // False can mean that there is no model as well as that the model declined, so it does not
    // tell the caller which.
    return model_ && model_->recordNowFromHalo(now);
}

std::optional<std::string> BaselineModelFlows::adhocRecordingRefusalSentence() const {
    if (!model_)
        return std::nullopt;
    const auto refusal = model_->adhocRecordingRefusal();
    // Together with the check above, nothing has three causes: no model, no refusal, or a refusal
    // without a sentence.
    return refusal ? refusal->sentence : std::nullopt;
}

void BaselineModelFlows::autoStopFullDiskRecording(WriteStopReason reason) {
    if (model_)
        model_->autoStopFullDiskRecording(reason);
}

void BaselineModelFlows::autoStopRecording(AutoStopReason reason) {
    if (model_)
        model_->autoStopRecording(reason);
}

void BaselineModelFlows::finishPendingAutoStop() {
    if (model_)
        model_->settlePendingAutoStop();
}

void BaselineModelFlows::completePairing(const std::string& url) {
    // Needs a configured pairing besides the model, because that pairing is handed over with the
    // URL; with either one absent the URL goes no further.
    if (model_ && model_->pairing())
        model_->completePairing(url, model_->pairing());
}

void BaselineModelFlows::retryUpload(const Uuid& itemId,
                                     std::function<void(std::optional<std::string>)> done) {
    if (model_) {
        model_->retryUpload(itemId, std::move(done));
    } else if (done) {
        // The caller still gets its answer when there is no model, and gets it before this method
        // returns. The test for an empty `done` matters because calling an empty std::function
        // throws.
        done(std::string(UploadRetryGate::signedOutRefusal));
    }
}

}  // namespace ruzovired
