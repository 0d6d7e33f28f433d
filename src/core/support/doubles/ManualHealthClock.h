#pragma once

#include <mutex>

#include "support/HealthClock.h"

namespace ruzovired {

// Test double driven by hand: now() returns the time t, which the test sets or advances.
class ManualHealthClock final : public HealthClock {
  public:
    explicit ManualHealthClock(double t) : t_(t) {}

    double now() const override;
    double t() const;
    void setT(double t);
    void advance(double seconds);

  private:
    mutable std::mutex mutex_;
    double t_;
};

}  // namespace ruzovired
