/*
 * Adds up a date, a time of day, a fraction and a UTC offset in 64-bit milliseconds, then converts
 * the sum to the system clock's own unit. An overflow in the running sum and a sum outside the
 * clock's range both give nothing.
 */
#include "support/CheckedInstant.h"

#include <cstdint>

namespace ruzovired {

std::optional<std::chrono::system_clock::time_point> checkedInstant(const std::chrono::year_month_day& date,
                                                                    std::chrono::seconds timeOfDay,
                                                                    std::chrono::milliseconds fraction,
                                                                    std::chrono::minutes utcOffset) {
    using namespace std::chrono;
    using Clock = system_clock;
    // Milliseconds since the epoch fit 64 bits for every four-digit year; the clock's own unit does not.
    constexpr std::int64_t kSecondsPerDay = 86400;
    std::int64_t millis = 0;
    const std::int64_t day = sys_days(date).time_since_epoch().count();
    // The offset is subtracted to reach UTC: 1970-01-02 00:30 at +60 minutes gives 86400 + 1800 -
    // 3600 = 84600 seconds, then 84600000 milliseconds.
    if (__builtin_mul_overflow(day, kSecondsPerDay, &millis) ||
        __builtin_add_overflow(millis, timeOfDay.count() - utcOffset.count() * 60, &millis) ||
        __builtin_mul_overflow(millis, std::int64_t{1000}, &millis) ||
        __builtin_add_overflow(millis, fraction.count(), &millis)) {
        return std::nullopt;
    }
    constexpr auto kEarliest = duration_cast<milliseconds>(Clock::duration::min());
    constexpr auto kLatest = duration_cast<milliseconds>(Clock::duration::max());
    // Compared while still in milliseconds, because converting to a finer unit first could
    // overflow.
    if (millis < kEarliest.count() || millis > kLatest.count()) {
        return std::nullopt;
    }
    return Clock::time_point(duration_cast<Clock::duration>(milliseconds(millis)));
}

}  // namespace ruzovired
