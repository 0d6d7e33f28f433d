#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

class ZoneCalendar;

// The meetings list's presentation. For now its clock-time range, which the meeting card shares.
// Pure functions, safe on any thread.
class MeetingsList {
  public:
    using Instant = std::chrono::system_clock::time_point;

    // The title of the entry that hides a meeting from the application.
    static constexpr std::string_view hideFromOrvik = "Hide from Orvik";

    // "1:30 PM" without an end; "1:30 – 2:30 PM" when both share AM or PM, else
    // "11:30 AM – 12:30 PM"; in the calendar's zone.
    static std::string timeRange(Instant start, const std::optional<Instant>& end,
                                 const ZoneCalendar& calendar);
};

}  // namespace ruzovired
