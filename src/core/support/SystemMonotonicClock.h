#pragma once

#include "support/MonotonicClock.h"

namespace ruzovired {

// The time since boot, not counting suspended time (CLOCK_MONOTONIC).
class SystemMonotonicClock final : public MonotonicClock {
  public:
    double now() const override;
};

}  // namespace ruzovired
