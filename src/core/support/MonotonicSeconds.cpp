/*
 * Joins one clock reading into a double: 12 s and 500000000 ns give 12.5.
 */
#include "support/MonotonicSeconds.h"

#include <time.h>

namespace ruzovired {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace ruzovired
