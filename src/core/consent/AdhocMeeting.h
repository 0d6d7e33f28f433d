#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ruzovired {

// The meeting the server created for an ad-hoc recording.
struct AdhocMeeting {
    std::string meetingId;
    // Names the meeting in every later call about it.
    std::string externalId;
    std::optional<std::chrono::system_clock::time_point> startsAt;
    std::optional<std::string> title;

    friend bool operator==(const AdhocMeeting&, const AdhocMeeting&) = default;
};

}  // namespace ruzovired
