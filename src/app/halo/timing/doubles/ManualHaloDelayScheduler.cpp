/*
 * Stands in for a timer: scheduling overwrites the one kept action and its delay, and nothing runs
 * until `fire` is called.
 */
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"

#include <utility>

namespace ruzovired {

void ManualHaloDelayScheduler::schedule(double seconds, std::function<void()> action) {
    ++scheduleCount_;
    delay_ = seconds;
    action_ = std::move(action);
}

void ManualHaloDelayScheduler::cancel() {
    ++cancelCount_;
    action_ = nullptr;
}

std::optional<double> ManualHaloDelayScheduler::pendingDelay() const {
    return action_ ? std::optional(delay_) : std::nullopt;
}

bool ManualHaloDelayScheduler::fire() {
    if (!action_) {
        return false;
    }
    // Taken out first, so an action scheduled from inside this one stays pending.
    auto action = std::exchange(action_, nullptr);
    action();
    return true;
}

}  // namespace ruzovired
