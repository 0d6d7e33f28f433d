/*
 * Carries out the changes of a poll outcome by passing each to the central model itself or to the
 * flow in its flow map that handles it. No state is kept besides the reference to the model, and
 * the flows are looked up again at each call. The order of the calls is up to the caller.
 */
#include "model/polling/ModelPollOutcomes.h"

#include "library/model/MeetingsFeedMonitor.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"
#include "model/health/RecordingHealthHooks.h"
#include "model/library/RecordedMeetings.h"
#include "model/owed/OwedRequests.h"
#include "model/services/ServerStack.h"

namespace ruzovired {

void ModelPollOutcomes::setSessionExpired(bool expired) {
    model_.setSessionExpired(expired);
}

void ModelPollOutcomes::syncExternalHealthReasons() {
    model_.flowMap().healthHooks().syncExternalReasons();
}

void ModelPollOutcomes::foldIntoMeetingsFeed(const MeetingPoller::PollOutcome& outcome) {
    model_.flowMap().meetingsFeed().apply(outcome);
}

void ModelPollOutcomes::refreshRecordedMeetings() {
    model_.flowMap().recordedMeetings().refresh();
}

bool ModelPollOutcomes::killSwitchOn() const {
    return model_.killSwitchOn();
}

void ModelPollOutcomes::setKillSwitchOn(bool disabled) {
    model_.setKillSwitchOn(disabled);
}

void ModelPollOutcomes::stopRecording(CaptureStopReason reason) {
    model_.stopRecording(reason);
}

void ModelPollOutcomes::withdrawPendingConsent() {
    model_.setPendingConsent(std::nullopt);
}

std::optional<std::string> ModelPollOutcomes::lastError() const {
    return model_.lastError();
}

void ModelPollOutcomes::setLastError(std::optional<std::string> sentence) {
    model_.setLastError(std::move(sentence));
}

void ModelPollOutcomes::drainAfterPoll() {
    // The pass relies on both loops being there. While either is missing it is not started at all,
    // so the owed requests it would send wait for a later poll as well.
    if (model_.flowMap().serverStack().transcriptDeliveryLoop() &&
        model_.flowMap().serverStack().revocationSyncLoop())
        model_.flowMap().owedRequests().runPollDrainPass();
}

std::shared_ptr<RecordingStore> ModelPollOutcomes::recordingStore() const {
    return model_.flowMap().serverStack().recordingStore();
}

// Returned by value, so the caller can hand the address to a worker without touching the model
// there.
std::optional<std::string> ModelPollOutcomes::selfEmail() const {
    if (const auto identity = model_.signedInIdentity())
        return identity->email;
    return std::nullopt;
}

void ModelPollOutcomes::applyPoll(std::vector<RuzoviredMeeting> meetings, Instant now,
                                  bool recordingEnabled) {
    model_.flowMap().armingPass().applyPoll(std::move(meetings), now, recordingEnabled);
}

}  // namespace ruzovired
