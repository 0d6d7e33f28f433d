#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "notifications/rows/UpcomingMeetingRow.h"

namespace ruzovired {

class ZoneCalendar;
struct RuzoviredMeeting;

// Turns the polled meetings into the rows of the next meetings and picks the one to prepare for.
// Pure functions.
namespace UpcomingMeetings {

using Instant = std::chrono::system_clock::time_point;

inline constexpr int menuLimit = 40;
inline constexpr std::chrono::seconds promotionWindow{3600};
inline constexpr std::string_view inProgress = "In progress";
inline constexpr std::string_view recordedChip = "Recorded";
inline constexpr std::string_view willRecordChip = "Will record";

// Meetings with a start, shorter than a day, not over yet (an end-less one lasts an hour), earliest
// first (ties by external id), at most `limit`.
std::vector<UpcomingMeetingRow> rows(const std::vector<RuzoviredMeeting>& meetings, Instant now,
                                     const std::set<std::string>& skipped,
                                     const std::set<std::string>& recorded,
                                     const std::set<std::string>& armed, const ZoneCalendar& calendar,
                                     int limit);

// The first row neither skipped nor recorded that is in progress or starts within the hour.
std::optional<UpcomingMeetingRow> promoted(const std::vector<UpcomingMeetingRow>& rows, Instant now);

}  // namespace UpcomingMeetings

}  // namespace ruzovired
