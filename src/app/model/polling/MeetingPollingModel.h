#pragma once

#include <optional>
#include <string>

#include "settings/MeetingStartPolicy.h"

namespace ruzovired {

// What the polling reads of the central model when the feed says a meeting starts or ends: the
// meeting being recorded or started, whether a meeting has a stored answer, and the two meeting
// preferences. Called on the main thread only; nothing throws.
class MeetingPollingModel {
  public:
    virtual ~MeetingPollingModel() = default;

    virtual std::optional<std::string> recordingMeetingId() const = 0;
    virtual std::optional<std::string> startingMeetingId() const = 0;
    // Whether the user answered record or skip for the meeting.
    virtual bool hasConsentDecision(const std::string& meetingExternalId) = 0;
    // Whether a meeting that starts without an answer is asked about or skipped.
    virtual MeetingStartPolicy meetingStartPolicy() const = 0;
    virtual bool stopsAtMeetingEnd() const = 0;
};

}  // namespace ruzovired
