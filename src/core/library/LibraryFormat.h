#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ruzovired {

class ZoneCalendar;

// How the recordings library writes amounts and times for the user: fixed English forms, with
// clock readings in the user's clock style (ClockStyle). Pure functions, safe on any thread.
namespace LibraryFormat {

using Instant = std::chrono::system_clock::time_point;

// Decimal units: "999 B", "2 KB", "1.4 MB", "40 GB"; a negative count reads "0 B". The C numeric
// forms, rounding ties to even, a whole number without ".0".
std::string size(std::int64_t bytes);
// Whole minutes and hours by integer division: "45 min", "2 hr", "1 hr 30 min"; a negative value
// reads "0 min".
std::string duration(std::int64_t seconds);
// The clock reading in the calendar's zone: "09:05" or "9:05 AM".
std::string clockTime(Instant instant, const ZoneCalendar& calendar);
// The day, then the clock reading: "Tue 3 Mar, 09:05".
std::string dayAndTime(Instant instant, const ZoneCalendar& calendar);
// The day of the month, the month and the clock reading: "3 Mar, 09:05".
std::string day(Instant instant, const ZoneCalendar& calendar);
// "Today, 09:05" or "Yesterday, 23:59" by the calendar's days around `now`, else dayAndTime.
std::string timestamp(Instant instant, Instant now, const ZoneCalendar& calendar);
// The same wall reading a number of days away in the calendar; a reading the clocks skip moves on.
Instant addingDays(Instant instant, int days, const ZoneCalendar& calendar);
// The same wall reading a number of months away, the day clamped to the month's last.
Instant addingMonths(Instant instant, int months, const ZoneCalendar& calendar);

}  // namespace LibraryFormat

}  // namespace ruzovired
