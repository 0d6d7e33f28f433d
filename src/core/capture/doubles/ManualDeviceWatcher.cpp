/*
 * Keeps the observer and the listening flag apart: emit() reports to the observer whether or not
 * listening was started, and stopListening() leaves the observer installed. The observer runs from
 * a copy after unlocking, so it may call back into the watcher.
 */
#include "capture/doubles/ManualDeviceWatcher.h"

#include <utility>

namespace ruzovired {

void ManualDeviceWatcher::observeStatus(StatusObserver observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void ManualDeviceWatcher::startListening() {
    std::exception_ptr error;
    {
        std::lock_guard lock(mutex_);
        ++startCount_;
        error = startError_;
        // Set from this attempt alone, so a failing start turns isListening() false even if an
        // earlier one had succeeded.
        listening_ = !error;
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

void ManualDeviceWatcher::stopListening() {
    std::lock_guard lock(mutex_);
    ++stopCount_;
    listening_ = false;
}

void ManualDeviceWatcher::failStartWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    startError_ = std::move(error);
}

void ManualDeviceWatcher::emit(const CaptureStatus& status) {
    StatusObserver observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer) {
        observer(status);
    }
}

int ManualDeviceWatcher::startCount() const {
    std::lock_guard lock(mutex_);
    return startCount_;
}

int ManualDeviceWatcher::stopCount() const {
    std::lock_guard lock(mutex_);
    return stopCount_;
}

bool ManualDeviceWatcher::isListening() const {
    std::lock_guard lock(mutex_);
    return listening_;
}

bool ManualDeviceWatcher::hasObserver() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(observer_);
}

}  // namespace ruzovired
