/*
 * Sleepers and the test meet on one mutex and one condition variable. sleep() adds a wait to the
 * list and blocks on its released flag, while release() and waitForHeld() block until heldCount()
 * finds enough unreleased waits. Each change to the list notifies all, because the threads woken
 * wait for different conditions.
 */
#include "support/doubles/HeldSleeper.h"

#include <algorithm>

namespace ruzovired {

bool HeldSleeper::sleep(double seconds, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    requests_.push_back(seconds);
    const auto wait = held_.insert(held_.end(), Wait{seconds});
    changed_.notify_all();
    // A stop request also ends this wait; the flag is then still false, so sleep() returns false.
    changed_.wait(lock, stop, [&] { return wait->released; });
    const bool released = wait->released;
    held_.erase(wait);
    changed_.notify_all();
    return released;
}

bool HeldSleeper::release(double seconds, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, limit, [&] { return heldCount(seconds) > 0; })) {
        return false;
    }
    // The search always finds a wait, since heldCount() was above zero under this same lock.
    std::find_if(held_.begin(), held_.end(), [&](const Wait& wait) {
        return !wait.released && wait.seconds == seconds;
    })->released = true;
    changed_.notify_all();
    return true;
}

bool HeldSleeper::waitForHeld(double seconds, std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return heldCount(seconds) >= count; });
}

std::vector<double> HeldSleeper::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t HeldSleeper::heldCount(double seconds) const {
    return static_cast<std::size_t>(std::count_if(held_.begin(), held_.end(), [&](const Wait& wait) {
        return !wait.released && wait.seconds == seconds;
    }));
}

}  // namespace ruzovired
