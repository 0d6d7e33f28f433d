#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <vector>

#include "common/Patience.h"
#include "support/Sleeper.h"

namespace ruzovired::testing {

// A sleeper that blocks each caller until the test opens the gate or the caller's stop is
// requested, so a test can look at what happens while somebody waits. Never waits for time.
class GateSleeper final : public Sleeper {
  public:
    bool sleep(double seconds, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        requests_.push_back(seconds);
        ++waiting_;
        changed_.notify_all();
        const std::size_t opening = openings_;
        const bool opened = changed_.wait(lock, stop, [&] { return openings_ > opening; });
        --waiting_;
        changed_.notify_all();
        return opened;
    }

    // Lets every caller waiting now go on.
    void open() {
        std::lock_guard guard(mutex_);
        ++openings_;
        changed_.notify_all();
    }

    // A real wait for other threads to arrive at the gate.
    bool waitForWaiting(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, ruzovired::testing::kPatience, [&] { return waiting_ == count; });
    }

    // A real wait until the `count`-th caller is waiting at the gate.
    bool waitForRequest(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, ruzovired::testing::kPatience,
                                 [&] { return requests_.size() >= count && waiting_ > 0; });
    }

    std::vector<double> requests() const {
        std::lock_guard guard(mutex_);
        return requests_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::vector<double> requests_;
    std::size_t waiting_ = 0;
    std::size_t openings_ = 0;
};

}  // namespace ruzovired::testing
