#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "model/ModelDependencies.h"

namespace ruzovired {

// Wall-clock timers run by hand: `runDue(now)` runs, in the order of their times, every action
// whose time is at or before `now` and was not cancelled. Keeps every instant it was asked for.
// Main thread only.
class ManualScheduleAt {
  public:
    using Instant = std::chrono::system_clock::time_point;

    ModelDependencies::ScheduleAt schedule();
    void runDue(Instant now);
    // The instants of the timers still waiting, earliest first.
    std::vector<Instant> pending() const;

  private:
    struct Entry {
        Instant at;
        std::function<void()> action;
        std::shared_ptr<bool> cancelled;
    };
    std::vector<Entry> entries_;
};

}  // namespace ruzovired
