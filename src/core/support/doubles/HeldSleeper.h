#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <mutex>
#include <vector>

#include "support/Sleeper.h"

namespace ruzovired {

// Test double: holds every wait until the test releases it (by its length, oldest first) or the
// caller's stop is requested, so that tests of threaded loops release their waits by hand and
// never wait for time. The test's own waits for a wait to arrive are bounded by a real limit.
class HeldSleeper final : public Sleeper {
  public:
    bool sleep(double seconds, std::stop_token stop) override;

    // Waits (for at most `limit`) until a wait of `seconds` is held, then lets the oldest go on.
    bool release(double seconds, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits (for at most `limit`) until `count` waits of `seconds` are held.
    bool waitForHeld(double seconds, std::size_t count = 1,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Every wait asked for, in order.
    std::vector<double> requests() const;

  private:
    struct Wait {
        double seconds;
        bool released = false;
    };

    std::size_t heldCount(double seconds) const;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::list<Wait> held_;
    std::vector<double> requests_;
};

}  // namespace ruzovired
