#pragma once

#include "support/HealthClock.h"

namespace ruzovired {

// The time since boot, not counting suspended time (CLOCK_MONOTONIC).
class SystemHealthClock final : public HealthClock {
  public:
    double now() const override;
};

}  // namespace ruzovired
