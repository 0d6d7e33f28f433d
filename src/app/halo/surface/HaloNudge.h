#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meetings/RuzoviredMeeting.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "meetings/feed/Whisper.h"

namespace ruzovired {

// The meeting card before or at the start of a meeting. A plain value compared over every field, so
// a ticking `secondsUntilStart` makes a new value.
struct HaloNudge {
    using Instant = std::chrono::system_clock::time_point;

    std::string meetingExternalId{};
    std::string title{};
    // Negative once the meeting has started.
    double secondsUntilStart = 0;
    std::vector<Whisper> whispers{};
    std::int64_t openItemCount = 0;
    // The meeting's page in the workspace web application.
    std::optional<std::string> openPath{};
    std::int64_t openCount = 0;
    std::optional<Instant> startsAt{};
    std::optional<Instant> endsAt{};
    std::optional<std::string> calendarColorHex{};
    bool hasJoinLink = false;
    std::optional<ConferencingPlatform> provider{};
    bool inCall = false;
    std::optional<std::string> lastTimeBrief{};
    std::optional<std::string> calendarName{};
    bool isFirstMeeting = false;
    std::optional<std::vector<RuzoviredMeeting::Attendee>> attendees{};
    std::optional<std::string> companyName{};
    std::optional<std::string> userEmail{};

    bool operator==(const HaloNudge&) const = default;
};

}  // namespace ruzovired
