/*
 * Answers the polling's questions from the central model at each call and keeps no copy, so a
 * changed preference counts from the next meeting event.
 */
#include "model/polling/ModelMeetingPolling.h"

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmingPass.h"

namespace ruzovired {

std::optional<std::string> ModelMeetingPolling::recordingMeetingId() const {
    return model_.recordingMeetingId();
}

std::optional<std::string> ModelMeetingPolling::startingMeetingId() const {
    return model_.startingMeetingId();
}

bool ModelMeetingPolling::hasConsentDecision(const std::string& meetingExternalId) {
    // Only the presence of an answer is tested: a stored skip counts as much as a stored record.
    return model_.flowMap().armingPass().consentDecisions().decision(meetingExternalId).has_value();
}

MeetingStartPolicy ModelMeetingPolling::meetingStartPolicy() const {
    return model_.meetingStartPolicy();
}

bool ModelMeetingPolling::stopsAtMeetingEnd() const {
    return model_.stopAtMeetingEnd();
}

}  // namespace ruzovired
