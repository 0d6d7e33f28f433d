#pragma once

#include <string>
#include <vector>

#include "model/arming/MeetingPromptsModel.h"

namespace ruzovired {

// The meeting prompts' view of the model as a test sets it: the polled meetings; keeps the record
// requests it is asked for, in order, with whether they count as pressed. Test thread only.
class ScriptedMeetingPromptsModel final : public MeetingPromptsModel {
  public:
    std::vector<RuzoviredMeeting> meetings;
    std::vector<std::string> requests;

    const std::vector<RuzoviredMeeting>& polledMeetings() const override { return meetings; }
    void recordRequested(const RuzoviredMeeting& meeting, bool pressed) override {
        requests.push_back(meeting.externalId + (pressed ? " pressed" : ""));
    }
};

}  // namespace ruzovired
