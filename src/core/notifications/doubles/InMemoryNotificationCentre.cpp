/*
 * Stands in for a notification server with two sets of identifiers, a call log and switches that
 * steer placements, all under one mutex. A held placement and the test meet through one condition
 * variable: `holdNextPlacement` arms the hold, `place` reports itself held and waits, and
 * `release` lets it go on.
 */
#include "notifications/doubles/InMemoryNotificationCentre.h"

namespace ruzovired {

std::set<std::string> InMemoryNotificationCentre::pending() {
    const std::lock_guard guard(mutex_);
    calls_.emplace_back("pending");
    return pending_;
}

std::set<std::string> InMemoryNotificationCentre::delivered() {
    const std::lock_guard guard(mutex_);
    calls_.emplace_back("delivered");
    return delivered_;
}

void InMemoryNotificationCentre::place(const ScheduledMeetingNotification& notification) {
    std::unique_lock lock(mutex_);
    calls_.push_back("place " + notification.identifier());
    // The hold is used up by one placement, so later ones pass while this one waits.
    if (holdNext_) {
        holdNext_ = false;
        held_ = true;
        changed_.notify_all();
        // Waiting gives up the mutex, so other calls can run in the meantime.
        changed_.wait(lock, [this] { return !held_; });
    }
    // Read after the hold, so a refusal set while the placement was held still applies to it.
    if (!refuse_) {
        pending_.insert(notification.identifier());
    }
}

void InMemoryNotificationCentre::withdraw(const std::set<std::string>& identifiers) {
    const std::lock_guard guard(mutex_);
    std::string call = "withdraw ";
    for (const auto& id : identifiers) {
        // The identifiers are unique in a set, so only the first goes without a comma: `a` and `b`
        // give "withdraw a,b".
        call += (id == *identifiers.begin() ? "" : ",") + id;
        pending_.erase(id);
        delivered_.erase(id);
    }
    calls_.push_back(call);
    withdrawals_.push_back(identifiers);
}

void InMemoryNotificationCentre::addPending(const std::string& identifier) {
    const std::lock_guard guard(mutex_);
    pending_.insert(identifier);
}

void InMemoryNotificationCentre::addDelivered(const std::string& identifier) {
    const std::lock_guard guard(mutex_);
    delivered_.insert(identifier);
}

void InMemoryNotificationCentre::refusePlacements(bool refuse) {
    const std::lock_guard guard(mutex_);
    refuse_ = refuse;
}

void InMemoryNotificationCentre::holdNextPlacement() {
    const std::lock_guard guard(mutex_);
    holdNext_ = true;
}

void InMemoryNotificationCentre::waitUntilHeld() {
    std::unique_lock lock(mutex_);
    // Returns at once if a placement is already held.
    changed_.wait(lock, [this] { return held_; });
}

// Leaves an armed hold in place: calling this before `place` does not cancel it.
void InMemoryNotificationCentre::release() {
    const std::lock_guard guard(mutex_);
    held_ = false;
    changed_.notify_all();
}

std::set<std::string> InMemoryNotificationCentre::shown() const {
    const std::lock_guard guard(mutex_);
    auto all = pending_;
    all.insert(delivered_.begin(), delivered_.end());
    return all;
}

std::vector<std::string> InMemoryNotificationCentre::calls() const {
    const std::lock_guard guard(mutex_);
    return calls_;
}

std::vector<std::set<std::string>> InMemoryNotificationCentre::withdrawals() const {
    const std::lock_guard guard(mutex_);
    return withdrawals_;
}

}  // namespace ruzovired
