#pragma once

#include <mutex>
#include <vector>

#include "support/Sleeper.h"

namespace ruzovired {

// Test double: records each requested wait and returns at once (false when a stop was requested).
class ManualSleeper final : public Sleeper {
  public:
    bool sleep(double seconds, std::stop_token stop) override;

    std::vector<double> requests() const;

  private:
    mutable std::mutex mutex_;
    std::vector<double> requests_;
};

}  // namespace ruzovired
