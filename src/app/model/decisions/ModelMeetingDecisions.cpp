/*
 * Passes each question or change from the meeting decisions to the part of the central model that
 * holds the state. The consent question, the starting and recording ids, the error and the kill
 * switch are on the model itself; arming, prompts, polling, authorizations and recording start are
 * reached through its flow map. Only the model reference is kept, and parts are looked up again on
 * each call. Completion callbacks are moved on to the part that does the work.
 */
#include "model/decisions/ModelMeetingDecisions.h"

#include "consent/AuthorizationStore.h"
#include "halo/HaloModel.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingPrompts.h"
#include "model/library/RecordedMeetings.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"

namespace ruzovired {

// This is the arming pass's own object, so an answer written here, or a skip remembered after a
// failed save, is what arming reads as well.
ConsentDecisions& ModelMeetingDecisions::consentDecisions() {
    return model_.flowMap().armingPass().consentDecisions();
}

// A reference to the model's optional, not a snapshot: copy the meeting out before calling
// setPendingConsent.
const std::optional<RuzoviredMeeting>& ModelMeetingDecisions::pendingConsent() const {
    return model_.pendingConsent();
}

void ModelMeetingDecisions::setPendingConsent(std::optional<RuzoviredMeeting> meeting) {
    model_.setPendingConsent(std::move(meeting));
}

const std::optional<std::string>& ModelMeetingDecisions::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

const std::optional<std::string>& ModelMeetingDecisions::startingMeetingId() const {
    return model_.startingMeetingId();
}

void ModelMeetingDecisions::setStartingMeetingId(std::string meetingExternalId) {
    model_.setStartingMeetingId(std::move(meetingExternalId));
}

// Looks only at the ids held now and refreshes nothing; recordRequested asks for a refresh first.
bool ModelMeetingDecisions::isRecorded(const std::string& meetingExternalId) const {
    return model_.flowMap().recordedMeetings().ids().contains(meetingExternalId);
}

void ModelMeetingDecisions::setLastError(std::string sentence) {
    model_.setLastError(std::move(sentence));
}

bool ModelMeetingDecisions::killSwitchOn() const {
    return model_.killSwitchOn();
}

double ModelMeetingDecisions::pollClockSkew() const {
    return model_.pollClockSkew();
}

std::optional<std::string> ModelMeetingDecisions::nextMeetingExternalId() const {
    return model_.halo().nextMeetingExternalId();
}

const RuzoviredMeeting* ModelMeetingDecisions::polledMeeting(const std::string& meetingExternalId) const {
    return ModelInternals::of(model_).polledMeeting(meetingExternalId);
}

// The time comes from the arming pass's pollClockNow(), not from a local clock read here, so
// starts are compared on the server's time.
void ModelMeetingDecisions::rearm() {
    model_.flowMap().armingPass().update(model_.flowMap().armingPass().pollClockNow());
}

void ModelMeetingDecisions::reshapeRows() {
    model_.flowMap().armingPass().reshapeFromLastSnapshot();
}

// unskipMeeting relies on this to leave the rows alone while there is no poller.
bool ModelMeetingDecisions::hasPoller() const {
    return model_.flowMap().polling().poller() != nullptr;
}

void ModelMeetingDecisions::settlePromptsAsSkipped(const std::string& meetingExternalId, Done then) {
    model_.flowMap().meetingPrompts().skipThen(meetingExternalId, std::move(then));
}

// The id is captured by value because the closure runs on the worker, possibly after the caller's
// string is gone. The coordinator is touched only inside that closure.
void ModelMeetingDecisions::forgetPromptDecision(const std::string& meetingExternalId, Done then) {
    model_.flowMap().meetingPrompts().onWorker(
        [meetingExternalId](MeetingNotificationCoordinator& coordinator) {
            coordinator.forgetDecision(meetingExternalId);
        },
        std::move(then));
}

// The authorizations pointer can be null. That counts as having no authorization, which sends
// startAgreedRecording down the minting path.
bool ModelMeetingDecisions::hasUsableAuthorization(const std::string& meetingExternalId) const {
    const auto& authorizations = model_.flowMap().serverStack().authorizations();
    return authorizations && authorizations->usableAuthorization(meetingExternalId).has_value();
}

void ModelMeetingDecisions::mintAndStart(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                         Instant decidedAt, bool askIfUndecided) {
    model_.flowMap().recordingStart().mintAndStart(meeting, disclosureTextVersion, decidedAt, askIfUndecided);
}

// The check belongs to the arming pass, not to the recording start. Its callback receives true
// when the recording is refused, so callers go on only on false.
void ModelMeetingDecisions::refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                                     std::function<void(bool refused)> then) {
    model_.flowMap().armingPass().refusedByPreMeetingCheck(meeting, askIfUndecided, std::move(then));
}

// Mints nothing: startAgreedRecording gets here only after finding a usable authorization and
// passing the check.
void ModelMeetingDecisions::startRecording(const RuzoviredMeeting& meeting) {
    model_.flowMap().recordingStart().startRecording(meeting);
}

}  // namespace ruzovired
