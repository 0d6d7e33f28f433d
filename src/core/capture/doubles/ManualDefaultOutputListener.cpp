/*
 * Stores one change callback and runs a copy of it from fire() after unlocking, so the callback
 * may stop or restart the listener.
 */
#include "capture/doubles/ManualDefaultOutputListener.h"

#include <utility>

namespace ruzovired {

void ManualDefaultOutputListener::startListening(std::function<void()> onChange) {
    std::lock_guard lock(mutex_);
    ++starts_;
    if (startError_) {
        // A failed start also drops the callback of an earlier successful one: after a good start
        // and then a failing one, starts() is 2, isListening() is false and fire() does nothing.
        onChange_ = nullptr;
        std::rethrow_exception(startError_);
    }
    onChange_ = std::move(onChange);
}

void ManualDefaultOutputListener::stopListening() {
    std::lock_guard lock(mutex_);
    ++stops_;
    onChange_ = nullptr;
}

void ManualDefaultOutputListener::failStartWith(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    startError_ = std::move(error);
}

void ManualDefaultOutputListener::fire() {
    std::function<void()> onChange;
    {
        std::lock_guard lock(mutex_);
        onChange = onChange_;
    }
    if (onChange) {
        onChange();
    }
}

int ManualDefaultOutputListener::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

int ManualDefaultOutputListener::stops() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

bool ManualDefaultOutputListener::isListening() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(onChange_);
}

}  // namespace ruzovired
