/*
 * Stores one tick body and its interval under a lock and calls the body only from fire().
 */
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {

void ManualHealthTickScheduler::start(double interval, std::function<void()> body) {
    std::lock_guard lock(lock_);
    interval_ = interval;
    body_ = std::move(body);
}

void ManualHealthTickScheduler::stop() {
    // Outlives the inner scope, so whatever the body captured is destroyed after the lock is
    // released.
    std::function<void()> forgotten;
    {
        std::lock_guard lock(lock_);
        forgotten = std::move(body_);
        body_ = nullptr;
    }
}

void ManualHealthTickScheduler::fire() {
    std::function<void()> body;
    {
        std::lock_guard lock(lock_);
        // A copy keeps the body alive if stop() or start() replaces it mid-call.
        body = body_;
    }
    if (body) {
        body();
    }
}

bool ManualHealthTickScheduler::isRunning() const {
    std::lock_guard lock(lock_);
    return static_cast<bool>(body_);
}

double ManualHealthTickScheduler::interval() const {
    std::lock_guard lock(lock_);
    return interval_;
}

}  // namespace ruzovired
