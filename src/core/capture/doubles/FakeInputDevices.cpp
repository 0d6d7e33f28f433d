/*
 * Hands out a copy of the stored list under the lock, so a later setDevices() leaves earlier
 * answers unchanged.
 */
#include "capture/doubles/FakeInputDevices.h"

#include <utility>

namespace ruzovired {

std::vector<InputDevice> FakeInputDevices::inputDevices() {
    std::lock_guard lock(mutex_);
    return devices_;
}

void FakeInputDevices::setDevices(std::vector<InputDevice> devices) {
    std::lock_guard lock(mutex_);
    devices_ = std::move(devices);
}

}  // namespace ruzovired
