#pragma once

#include <mutex>

#include "support/MonotonicClock.h"

namespace ruzovired {

// Test double set by hand. Stepping it backwards is a programming error and stops the process.
class FakeMonotonicClock final : public MonotonicClock {
  public:
    explicit FakeMonotonicClock(double startingAt) : seconds_(startingAt) {}

    double now() const override;
    void advance(double by);

  private:
    mutable std::mutex lock_;
    double seconds_;
};

}  // namespace ruzovired
