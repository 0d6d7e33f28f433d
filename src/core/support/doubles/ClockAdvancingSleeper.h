#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "support/Sleeper.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {

// Test double: each wait moves the manual clock on by its length and returns at once (false,
// without moving it, when a stop was requested), so that waits count against time limits on that
// clock. Records each requested wait; safe from any thread.
class ClockAdvancingSleeper final : public Sleeper {
  public:
    explicit ClockAdvancingSleeper(std::shared_ptr<ManualClock> clock);

    bool sleep(double seconds, std::stop_token stop) override;

    std::vector<double> requests() const;

  private:
    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::vector<double> requests_;
};

}  // namespace ruzovired
