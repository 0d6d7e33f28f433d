#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "support/Executor.h"

namespace ruzovired {

// Test double: posted tasks wait until the test drains them on its own thread.
class ManualExecutor final : public Executor {
  public:
    void post(std::function<void()> task) override;

    // Runs tasks until none is left, including tasks posted while draining; returns how many ran.
    std::size_t drain();
    // Runs only the oldest task, if any; returns whether one ran.
    bool runOne();
    std::size_t pending() const;

  private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace ruzovired
