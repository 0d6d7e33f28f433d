#pragma once

#include <mutex>

#include "support/CaptureClock.h"

namespace ruzovired {

// Test double driven by hand: now() returns the time t, which the test sets or advances.
class ManualCaptureClock final : public CaptureClock {
  public:
    explicit ManualCaptureClock(double t) : t_(t) {}

    double now() const override;
    double t() const;
    void setT(double t);
    void advance(double seconds);

  private:
    mutable std::mutex mutex_;
    double t_;
};

}  // namespace ruzovired
