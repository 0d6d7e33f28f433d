#pragma once

namespace ruzovired {

// The one seconds clock of the core: capture, health, the server client, its throttle, the token
// refresher and the pollers all read it (support/Clocks.h names it for each), so readings taken by
// any two of them compare.
class MonotonicClock {
  public:
    virtual ~MonotonicClock() = default;
    // Seconds on a clock that never goes backwards and has an arbitrary origin; only differences
    // of two readings mean anything.
    virtual double now() const = 0;
};

}  // namespace ruzovired
