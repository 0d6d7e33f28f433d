/*
 * Stores armed actions in a map under a mutex and runs one only when `fire` is called for its
 * identifier; no time passes here, the delay is just recorded for `delay` to report.
 */
#include "notifications/doubles/ManualNotificationTriggers.h"

namespace ruzovired {

void ManualNotificationTriggers::arm(const std::string& identifier, double seconds,
                                     std::function<void()> action) {
    std::lock_guard lock(mutex_);
    // Arming again overwrites the entry, so the earlier action is dropped unrun.
    armed_[identifier] = Armed{seconds, std::move(action)};
}

void ManualNotificationTriggers::disarm(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    armed_.erase(identifier);
}

std::set<std::string> ManualNotificationTriggers::armed() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> identifiers;
    for (const auto& [identifier, unused] : armed_) {
        identifiers.insert(identifier);
    }
    return identifiers;
}

std::optional<double> ManualNotificationTriggers::delay(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    const auto found = armed_.find(identifier);
    if (found == armed_.end())
        return std::nullopt;
    return found->second.seconds;
}

// Takes the action out of the map first, so a second call returns false unless it was armed again.
bool ManualNotificationTriggers::fire(const std::string& identifier) {
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        const auto found = armed_.find(identifier);
        if (found == armed_.end())
            return false;
        action = std::move(found->second.action);
        armed_.erase(found);
    }
    // Runs with the mutex released: an action that arms or disarms here would otherwise lock it
    // twice and hang.
    action();
    return true;
}

}  // namespace ruzovired
