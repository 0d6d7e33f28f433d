#pragma once

#include "support/MonotonicClock.h"

namespace ruzovired {

// The time since boot including suspended time (CLOCK_BOOTTIME), so that a poll asked for right
// after a long sleep is never refused by the request floor. Without state; safe from any thread.
class ContinuousMonotonicClock final : public MonotonicClock {
  public:
    double now() const override;
};

}  // namespace ruzovired
