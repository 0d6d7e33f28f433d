#pragma once

#include "model/polling/MeetingPollingModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the polling reads it: the meeting recorded or starting, the stored answers
// and the meeting preferences. Main thread only; the model owns it and outlives it.
class ModelMeetingPolling final : public MeetingPollingModel {
  public:
    explicit ModelMeetingPolling(MenuBarModel& model) : model_(model) {}

    std::optional<std::string> recordingMeetingId() const override;
    std::optional<std::string> startingMeetingId() const override;
    bool hasConsentDecision(const std::string& meetingExternalId) override;
    MeetingStartPolicy meetingStartPolicy() const override;
    bool stopsAtMeetingEnd() const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
