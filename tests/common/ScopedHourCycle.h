#pragma once

#include <optional>

#include "support/ClockStyle.h"

namespace ruzovired::testing {

// Pins a clock style for the life of one test and then puts the previous pin back.
class ScopedHourCycle {
  public:
    explicit ScopedHourCycle(HourCycle cycle) : previous_(ClockStyle::pinned()) { ClockStyle::pin(cycle); }
    ~ScopedHourCycle() { ClockStyle::pin(previous_); }
    ScopedHourCycle(const ScopedHourCycle&) = delete;
    ScopedHourCycle& operator=(const ScopedHourCycle&) = delete;

  private:
    std::optional<HourCycle> previous_;
};

}  // namespace ruzovired::testing
