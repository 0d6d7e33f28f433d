/*
 * Passes statuses from emit() to the single stored observer, which a later observeStatus()
 * replaces. A copy is called after unlocking, so the observer may itself install another.
 */
#include "capture/doubles/ManualCaptureStatusSource.h"

#include <utility>

namespace ruzovired {

void ManualCaptureStatusSource::observeStatus(StatusObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void ManualCaptureStatusSource::emit(const CaptureStatus& status) {
    StatusObserver observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer) {
        observer(status);
    }
}

bool ManualCaptureStatusSource::hasObserver() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(observer_);
}

}  // namespace ruzovired
