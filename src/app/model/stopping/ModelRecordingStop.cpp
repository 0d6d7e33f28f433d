/*
 * Gives the stop of a recording its access to the central model: the session and meeting it ends,
 * the store and clients it works with, and the flows that take over the follow-up work. Most calls
 * go straight to the model or, through the flow map, to the part that holds the state. A few
 * decide something themselves: which identity stands in when there is no keyring store, how a
 * discarded meeting is answered, and whether an election can start.
 */
#include "model/stopping/ModelRecordingStop.h"

#include <QPointer>

#include "auth/CredentialStore.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingPrompts.h"
#include "model/classification/AdhocClassification.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/library/RecordedMeetings.h"
#include "model/owed/OwedRequests.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

std::shared_ptr<CaptureSessionControl> ModelRecordingStop::recordingSession() const {
    return model_.recordingSession();
}

std::optional<std::string> ModelRecordingStop::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

void ModelRecordingStop::clearRecordingMeeting() {
    model_.setRecordingMeetingId(std::nullopt);
}

std::shared_ptr<RecordingStore> ModelRecordingStop::recordingStore() const {
    return model_.flowMap().serverStack().recordingStore();
}

// Tells only whether an error is present, so an empty sentence counts as shown too, unlike on the
// sign-in card.
bool ModelRecordingStop::errorShown() const {
    return model_.lastError().has_value();
}

void ModelRecordingStop::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

std::optional<RecordingStopModel::Instant> ModelRecordingStop::classifyRecordedAt(
    const std::optional<std::string>& meetingId, Instant stoppedAt) const {
    return model_.flowMap().adhocClassification().recordedAt(meetingId, stoppedAt);
}

void ModelRecordingStop::offerClassification(const std::string& meetingId, const std::optional<Uuid>& itemId,
                                             std::optional<Instant> recordedAt, Instant stoppedAt) {
    model_.flowMap().adhocClassification().offer(meetingId, itemId, recordedAt, stoppedAt);
}

std::shared_ptr<AdhocMeetingClient> ModelRecordingStop::adhocClient() const {
    return model_.flowMap().serverStack().adhocClient();
}

std::shared_ptr<AdhocOwedDrain> ModelRecordingStop::adhocOwedDrain() const {
    return model_.flowMap().owedRequests().drain();
}

std::shared_ptr<AuthorizationClient> ModelRecordingStop::authorizationClient() const {
    return model_.flowMap().serverStack().authorizationClient();
}

// The store is asked at each call; without one the identity is the unknown one, so the caller need
// not handle a missing store.
PairingIdentity ModelRecordingStop::pairingIdentity() const {
    const auto& store = model_.credentialStore();
    return store ? PairingIdentity::current(*store) : PairingIdentity::unknown();
}

void ModelRecordingStop::oweAdhoc(const std::string& meetingId, AdhocOwedAction action) {
    model_.flowMap().owedRequests().owe(meetingId, action);
}

void ModelRecordingStop::retireAdhocMeeting(const std::string& meetingId, AdhocOwedAction action) {
    model_.flowMap().owedRequests().retire(meetingId, action, {});
}

void ModelRecordingStop::kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) {
    model_.flowMap().owedRequests().kickDrain(scope);
}

// The answer carries the attendees of the last poll, so that a changed invitation asks again.
void ModelRecordingStop::skipDiscardedMeeting(const std::string& meetingId, Instant decidedAt) {
    auto& decisions = model_.flowMap().armingPass().consentDecisions();
    if (decisions.hasStore()) {
        const auto* meeting = ModelInternals::of(model_).polledMeeting(meetingId);
        // A meeting the poll does not know gives no hash; the skip is then saved without one
        // instead of being dropped.
        const std::optional<std::string> hash = meeting ? meeting->attendeeSetHash : std::nullopt;
        decisions.trySave(ConsentDecision(meetingId, ConsentOutcome::skip, hash, decidedAt,
                                          MeetingDecisions::currentDisclosureTextVersion));
    }
    // The pointer turns null when the model is destroyed, so a callback that runs after that does
    // nothing; a captured reference would dangle.
    QPointer<MenuBarModel> self(&model_);
    // The prompt is skipped even when there is no decision store. The save comes first, so the
    // pass that follows runs after the decision was handed over. That pass takes the time from its
    // own poll clock, while decidedAt only dates the saved answer.
    model_.flowMap().meetingPrompts().skipThen(meetingId, [self] {
        if (self)
            self->flowMap().armingPass().update(self->flowMap().armingPass().pollClockNow());
    });
}

void ModelRecordingStop::refreshRecordedMeetings() {
    model_.flowMap().recordedMeetings().refresh();
}

void ModelRecordingStop::reshapeRows() {
    model_.flowMap().armingPass().reshapeFromLastSnapshot();
}

void ModelRecordingStop::elect(const Uuid& itemId) {
    // Without an election loop the request ends here, and the item is not noted for later.
    if (model_.flowMap().serverStack().electionLoop())
        model_.flowMap().serverStack().startElectionTask(itemId);
}

}  // namespace ruzovired
