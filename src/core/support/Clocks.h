#pragma once

#include "support/MonotonicClock.h"
#include "support/SystemMonotonicClock.h"

namespace ruzovired {

// The names the components give the one clock. They are the same type, so a capture reading and a
// health reading are on the same time base and subtract.
using CaptureClock = MonotonicClock;
using HealthClock = MonotonicClock;
using SystemCaptureClock = SystemMonotonicClock;
using SystemHealthClock = SystemMonotonicClock;

}  // namespace ruzovired
