/*
 * Keeps the count of running stops under a mutex and wakes the waiters after each end, so that
 * they test for zero again.
 */
#include "model/stopping/CaptureStopsUnderWay.h"

namespace ruzovired {

void CaptureStopsUnderWay::begin() {
    std::lock_guard lock(mutex_);
    ++count_;
}

void CaptureStopsUnderWay::end() {
    {
        std::lock_guard lock(mutex_);
        --count_;
    }
    changed_.notify_all();
}

void CaptureStopsUnderWay::waitUntilNone() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return count_ == 0; });
}

}  // namespace ruzovired
