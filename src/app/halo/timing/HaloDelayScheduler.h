#pragma once

#include <functional>

namespace ruzovired {

// One delayed action at a time on the main thread. Owners hold a scheduler by shared reference and
// call it on the main thread only. An action dropped by `cancel` or by a newer `schedule` never runs,
// and an action never runs inside the call that scheduled it.
class HaloDelayScheduler {
  public:
    virtual ~HaloDelayScheduler() = default;

    // Runs the action once, that many seconds from now; drops whatever was pending first.
    virtual void schedule(double seconds, std::function<void()> action) = 0;
    // Drops the pending action, if any. Harmless when nothing is pending or from inside the action.
    virtual void cancel() = 0;
};

}  // namespace ruzovired
