#pragma once

namespace ruzovired {

// The seconds clock of the capture components; reads the same time base as HealthClock.
class CaptureClock {
  public:
    virtual ~CaptureClock() = default;
    // Seconds on a clock that never goes backwards and has an arbitrary origin; only differences
    // of two readings mean anything.
    virtual double now() const = 0;
};

}  // namespace ruzovired
