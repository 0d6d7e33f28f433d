/*
 * Reads CLOCK_MONOTONIC afresh on each call and gives it as fractional seconds.
 */
#include "support/SystemMonotonicClock.h"

#include <time.h>

namespace ruzovired {

double SystemMonotonicClock::now() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 12 s and 500000000 ns give 12.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace ruzovired
