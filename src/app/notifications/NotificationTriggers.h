#pragma once

#include <functional>
#include <string>

namespace ruzovired {

// The timers of notices placed to show later, one per identifier. Armed and disarmed on the
// notification placer's thread only; an action dropped by `disarm` or by a newer `arm` of the same
// identifier never runs. The action may run on any thread.
class NotificationTriggers {
  public:
    virtual ~NotificationTriggers() = default;

    // Runs the action once, that many seconds from now; replaces the identifier's earlier timer.
    virtual void arm(const std::string& identifier, double seconds, std::function<void()> action) = 0;
    // Harmless when nothing is armed for the identifier.
    virtual void disarm(const std::string& identifier) = 0;
};

}  // namespace ruzovired
