#pragma once

#include <chrono>

#include <cstdint>
#include <string>

namespace ruzovired {

class ZoneCalendar;

// How the recordings library writes amounts for the user.
namespace LibraryFormat {

// Whole minutes and hours by integer division: "45 min", "2 hr", "1 hr 30 min"; a negative value
// reads "0 min".
std::string duration(std::int64_t seconds);

// The day and time of an instant in the calendar's zone, English names: "Wed 4 Mar, 14:05".
std::string dayAndTime(std::chrono::system_clock::time_point instant, const ZoneCalendar& calendar);

}  // namespace LibraryFormat

}  // namespace ruzovired
