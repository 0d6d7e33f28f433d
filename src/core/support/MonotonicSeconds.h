#pragma once

namespace ruzovired {

// CLOCK_MONOTONIC in seconds: the one time base of every system clock, so their readings compare.
double monotonicSeconds();

}  // namespace ruzovired
