/*
 * Answers the armed starts' questions by passing each to the central model or to one of its flows,
 * and keeps no state of its own. Flows are looked up on each call, so nothing here holds on to
 * one. Stored decisions and the poll's clock come from the arming pass, which the start's callback
 * also calls.
 */
#include "model/arming/ModelArmedStarts.h"

#include <QPointer>

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"
#include "model/library/RecordedMeetings.h"
#include "model/recording/RecordingStart.h"

namespace ruzovired {

const std::vector<RuzoviredMeeting>& ModelArmedStarts::polledMeetings() const {
    return model_.lastPolledMeetings();
}

std::optional<ConsentDecision> ModelArmedStarts::decision(const std::string& meetingExternalId) {
    return model_.flowMap().armingPass().consentDecisions().decision(meetingExternalId);
}

void ModelArmedStarts::refreshRecordedMeetings() {
    model_.flowMap().recordedMeetings().refresh();
}

bool ModelArmedStarts::wasRecorded(const std::string& meetingExternalId) const {
    return model_.flowMap().recordedMeetings().ids().contains(meetingExternalId);
}

std::optional<std::string> ModelArmedStarts::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

std::optional<std::string> ModelArmedStarts::startingMeetingId() const {
    return model_.startingMeetingId();
}

ModelArmedStarts::Instant ModelArmedStarts::pollClockNow() const {
    return model_.flowMap().armingPass().pollClockNow();
}

bool ModelArmedStarts::killSwitchOn() const {
    return model_.killSwitchOn();
}

bool ModelArmedStarts::clientTooOld() const {
    return model_.flowMap().recordingStart().clientTooOld();
}

void ModelArmedStarts::refuseStart(const std::string& sentence, const std::vector<HealthReason>& reasons) {
    model_.flowMap().recordingStart().announceRefusal(sentence, reasons);
}

void ModelArmedStarts::startArmedRecording(const RuzoviredMeeting& meeting,
                                           std::int64_t disclosureTextVersion, Instant decidedAt) {
    // The callback may come after the model is gone: QPointer turns null when its object is
    // destroyed, where a captured reference would dangle. While the model lives, the pass is
    // shaped again from the last snapshot, without waiting for another poll.
    QPointer<MenuBarModel> self(&model_);
    model_.flowMap().recordingStart().mintAndStart(meeting, disclosureTextVersion, decidedAt, false, [self] {
        if (self)
            self->flowMap().armingPass().reshapeFromLastSnapshot();
    });
}

}  // namespace ruzovired
