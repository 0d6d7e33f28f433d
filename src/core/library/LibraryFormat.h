#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ruzovired {

class ZoneCalendar;

// How the recordings library writes amounts and times for the user: fixed English forms, the same
// whatever the session's locale. Pure functions, safe on any thread.
namespace LibraryFormat {

using Instant = std::chrono::system_clock::time_point;

// Whole minutes and hours by integer division: "45 min", "2 hr", "1 hr 30 min"; a negative value
// reads "0 min".
std::string duration(std::int64_t seconds);
// The 24-hour clock reading in the calendar's zone: "09:05".
std::string clockTime(Instant instant, const ZoneCalendar& calendar);
// The day, then the clock reading: "Tue 3 Mar, 09:05".
std::string dayAndTime(Instant instant, const ZoneCalendar& calendar);

}  // namespace LibraryFormat

}  // namespace ruzovired
