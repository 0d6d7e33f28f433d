#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "notifications/NotificationTriggers.h"

namespace ruzovired {

// Timers for tests: each armed action waits, with its delay, until the test fires it. Thread-safe:
// the placer arms on its thread, the test fires on its own (the action runs on the firing thread).
class ManualNotificationTriggers final : public NotificationTriggers {
  public:
    void arm(const std::string& identifier, double seconds, std::function<void()> action) override;
    void disarm(const std::string& identifier) override;

    std::set<std::string> armed() const;
    // The delay of the identifier's armed action; nothing when none is armed.
    std::optional<double> delay(const std::string& identifier) const;
    // Runs the identifier's action as its timer would; false when none was armed.
    bool fire(const std::string& identifier);

  private:
    struct Armed {
        double seconds;
        std::function<void()> action;
    };

    mutable std::mutex mutex_;
    std::map<std::string, Armed> armed_;
};

}  // namespace ruzovired
