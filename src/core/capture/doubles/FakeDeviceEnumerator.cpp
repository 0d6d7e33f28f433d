/*
 * Serves reads of the default output from a preset name or failure status, all behind one mutex.
 */
#include "capture/doubles/FakeDeviceEnumerator.h"

#include <utility>

#include "capture/CaptureCoreError.h"

namespace ruzovired {

std::string FakeDeviceEnumerator::defaultOutputDeviceUID() {
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so reads() also includes the reads that threw.
    ++reads_;
    if (failure_) {
        throw CaptureCoreError::soundServer("read default output device", *failure_);
    }
    return uid_;
}

void FakeDeviceEnumerator::setUID(std::string uid) {
    std::lock_guard lock(mutex_);
    uid_ = std::move(uid);
}

void FakeDeviceEnumerator::failWith(std::optional<std::int32_t> status) {
    std::lock_guard lock(mutex_);
    failure_ = status;
}

int FakeDeviceEnumerator::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

}  // namespace ruzovired
