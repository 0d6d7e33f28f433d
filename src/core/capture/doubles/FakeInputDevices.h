#pragma once

#include <mutex>
#include <vector>

#include "capture/InputDeviceEnumerating.h"

namespace ruzovired {

// Test double: the list a test gives it, replaceable at any time.
class FakeInputDevices final : public InputDeviceEnumerating {
  public:
    explicit FakeInputDevices(std::vector<InputDevice> devices = {}) : devices_(std::move(devices)) {}

    std::vector<InputDevice> inputDevices() override;
    void setDevices(std::vector<InputDevice> devices);

  private:
    std::mutex mutex_;
    std::vector<InputDevice> devices_;
};

}  // namespace ruzovired
