#pragma once

#include "support/CaptureClock.h"

namespace ruzovired {

// The time since boot, not counting suspended time (CLOCK_MONOTONIC).
class SystemCaptureClock final : public CaptureClock {
  public:
    double now() const override;
};

}  // namespace ruzovired
