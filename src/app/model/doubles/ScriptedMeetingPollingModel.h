#pragma once

#include <optional>
#include <set>
#include <string>

#include "model/polling/MeetingPollingModel.h"

namespace ruzovired {

// The polling's view of the model as a test sets it: the meeting recording or starting, the
// meetings with a stored answer and the two meeting preferences. Test thread only.
class ScriptedMeetingPollingModel final : public MeetingPollingModel {
  public:
    std::optional<std::string> recording;
    std::optional<std::string> starting;
    std::set<std::string> decided;
    MeetingStartPolicy startPolicy = MeetingStartPolicy::ask;
    bool stopAtEnd = true;

    std::optional<std::string> recordingMeetingId() const override { return recording; }
    std::optional<std::string> startingMeetingId() const override { return starting; }
    bool hasConsentDecision(const std::string& meetingExternalId) override {
        return decided.contains(meetingExternalId);
    }
    MeetingStartPolicy meetingStartPolicy() const override { return startPolicy; }
    bool stopsAtMeetingEnd() const override { return stopAtEnd; }
};

}  // namespace ruzovired
