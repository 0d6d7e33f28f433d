/*
 * Splits the time into a calendar day and the time since that day's midnight, then prints both
 * zero-padded.
 */
#include "support/Iso8601.h"

#include <fmt/format.h>

namespace ruzovired {

std::string formatIso8601Millis(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Floor rounds down before 1970 too, which keeps the time of day non-negative: -1 ms falls on
    // day -1 and gives 1969-12-31T23:59:59.999Z.
    auto millis = floor<milliseconds>(time);
    auto day = floor<days>(millis);
    year_month_day date{day};
    hh_mm_ss clock{millis - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                       clock.subseconds().count());
}

}  // namespace ruzovired
