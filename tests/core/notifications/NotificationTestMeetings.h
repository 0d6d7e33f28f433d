#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "meetings/RuzoviredMeeting.h"
#include "support/StrictJson.h"

namespace ruzovired::testing {

// A feed meeting with only what notifications read.
inline RuzoviredMeeting notificationMeeting(
    std::string id, std::optional<std::chrono::system_clock::time_point> start,
    std::optional<std::chrono::system_clock::time_point> end = std::nullopt,
    std::optional<std::string> title = std::nullopt) {
    RuzoviredMeeting meeting;
    meeting.externalId = std::move(id);
    meeting.startsAt = start;
    meeting.endsAt = end;
    meeting.title = std::move(title);
    return meeting;
}

// An instant written the way the files write them ("2026-03-04T10:00:00Z").
inline std::chrono::system_clock::time_point utc(const char* text) {
    return *strictjson::parseDate(text);
}

}  // namespace ruzovired::testing
