#pragma once

#include <functional>
#include <mutex>

#include "support/HealthTickScheduler.h"

namespace ruzovired {

// Test double: ticks only when the test calls fire().
class ManualHealthTickScheduler final : public HealthTickScheduler {
  public:
    void start(double interval, std::function<void()> body) override;
    void stop() override;

    // Calls the stored body, if any, outside the lock.
    void fire();
    bool isRunning() const;
    double interval() const;

  private:
    mutable std::mutex lock_;
    std::function<void()> body_;
    double interval_ = 0;
};

}  // namespace ruzovired
