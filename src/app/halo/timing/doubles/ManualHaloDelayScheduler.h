#pragma once

#include <functional>
#include <optional>

#include "halo/timing/HaloDelayScheduler.h"

namespace ruzovired {

// A scheduler for tests: it keeps the pending action with its delay and runs it only when the test
// says so. Single-threaded.
class ManualHaloDelayScheduler final : public HaloDelayScheduler {
  public:
    void schedule(double seconds, std::function<void()> action) override;
    void cancel() override;

    bool hasPending() const { return action_ != nullptr; }
    // The delay of the pending action; nothing when none is pending.
    std::optional<double> pendingDelay() const;
    int scheduleCount() const { return scheduleCount_; }
    int cancelCount() const { return cancelCount_; }
    // Runs the pending action (as the timer would); false when none was pending.
    bool fire();

  private:
    std::function<void()> action_;
    double delay_ = 0;
    int scheduleCount_ = 0;
    int cancelCount_ = 0;
};

}  // namespace ruzovired
