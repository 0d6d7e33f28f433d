/*
 * Queues tasks under a mutex and runs them oldest first on whichever thread calls runOne() or
 * drain().
 */
#include "support/doubles/ManualExecutor.h"

namespace ruzovired {

void ManualExecutor::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

bool ManualExecutor::runOne() {
    std::function<void()> task;
    {
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) {
            return false;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    // Runs with the lock released, so the task can itself call post() without deadlocking.
    task();
    return true;
}

std::size_t ManualExecutor::drain() {
    std::size_t ran = 0;
    while (runOne()) {
        ++ran;
    }
    return ran;
}

std::size_t ManualExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace ruzovired
