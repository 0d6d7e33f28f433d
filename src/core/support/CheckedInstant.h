#pragma once

#include <chrono>
#include <optional>

namespace ruzovired {

// The instant of a calendar date and time of day, with a UTC offset, when the system clock can hold
// it. The clock counts nanoseconds in 64 bits (1677-09-21 to 2262-04-11); a date outside that range
// gives nothing instead of wrapping round to another date. `date` must be a valid day, the other
// parts within their usual ranges.
std::optional<std::chrono::system_clock::time_point> checkedInstant(const std::chrono::year_month_day& date,
                                                                    std::chrono::seconds timeOfDay,
                                                                    std::chrono::milliseconds fraction,
                                                                    std::chrono::minutes utcOffset);

}  // namespace ruzovired
