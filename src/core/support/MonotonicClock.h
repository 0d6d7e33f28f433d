#pragma once

namespace ruzovired {

// The seconds clock of the server client, its throttle, the token refresher and the pollers.
class MonotonicClock {
  public:
    virtual ~MonotonicClock() = default;
    // Seconds on a clock that never goes backwards and has an arbitrary origin; only differences
    // of two readings mean anything.
    virtual double now() const = 0;
};

}  // namespace ruzovired
