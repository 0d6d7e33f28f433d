#pragma once

#include <vector>

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

// What the meeting prompts read of the central model and ask of it: the meetings of the last poll,
// and the record request a prompt's record answer makes, as if pressed. Called on the main thread
// only; nothing throws.
class MeetingPromptsModel {
  public:
    virtual ~MeetingPromptsModel() = default;

    virtual const std::vector<RuzoviredMeeting>& polledMeetings() const = 0;
    virtual void recordRequested(const RuzoviredMeeting& meeting, bool pressed) = 0;
};

}  // namespace ruzovired
