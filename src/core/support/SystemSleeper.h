#pragma once

#include "support/Sleeper.h"

namespace ruzovired {

// Really waits, on a condition variable that a stop request wakes at once.
class SystemSleeper final : public Sleeper {
  public:
    bool sleep(double seconds, std::stop_token stop) override;
};

}  // namespace ruzovired
