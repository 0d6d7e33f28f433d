/*
 * Lets the meeting prompts read the last poll from the central model and passes their record
 * requests, with the pressed flag unchanged, to the meeting decisions.
 */
#include "model/arming/ModelMeetingPrompts.h"

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/decisions/MeetingDecisions.h"

namespace ruzovired {

const std::vector<RuzoviredMeeting>& ModelMeetingPrompts::polledMeetings() const {
    return model_.lastPolledMeetings();
}

void ModelMeetingPrompts::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    model_.flowMap().meetingDecisions().recordRequested(meeting, pressed);
}

}  // namespace ruzovired
