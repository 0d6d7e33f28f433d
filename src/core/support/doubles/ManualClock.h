#pragma once

#include <mutex>

#include "support/MonotonicClock.h"

namespace ruzovired {

// Test double driven by hand: now() returns the time t, which the test sets or advances. setT may
// put t anywhere; advance only moves it forward: a negative (or NaN) step is a programming error
// and stops the process.
class ManualClock final : public MonotonicClock {
  public:
    explicit ManualClock(double t) : t_(t) {}

    double now() const override;
    double t() const;
    void setT(double t);
    void advance(double seconds);

  private:
    mutable std::mutex mutex_;
    double t_;
};

// The names the tests of each component give it (support/Clocks.h names the production clocks).
using ManualCaptureClock = ManualClock;
using ManualHealthClock = ManualClock;
using FakeMonotonicClock = ManualClock;

}  // namespace ruzovired
