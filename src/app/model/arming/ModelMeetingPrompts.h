#pragma once

#include "model/arming/MeetingPromptsModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the meeting prompts see it: the last poll and the record request. Main thread
// only; the model owns it and outlives it.
class ModelMeetingPrompts final : public MeetingPromptsModel {
  public:
    explicit ModelMeetingPrompts(MenuBarModel& model) : model_(model) {}

    const std::vector<RuzoviredMeeting>& polledMeetings() const override;
    void recordRequested(const RuzoviredMeeting& meeting, bool pressed) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
