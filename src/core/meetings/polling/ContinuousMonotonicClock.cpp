/*
 * Reads the boot-time clock and joins its two parts into fractional seconds: 5 s and 250,000,000
 * ns give 5.25.
 */
#include "meetings/polling/ContinuousMonotonicClock.h"

#include <time.h>

namespace ruzovired {

double ContinuousMonotonicClock::now() const {
    timespec reading{};
    clock_gettime(CLOCK_BOOTTIME, &reading);
    return static_cast<double>(reading.tv_sec) + static_cast<double>(reading.tv_nsec) / 1e9;
}

}  // namespace ruzovired
