#pragma once

#include <vector>

#include "capture/InputDevice.h"

namespace ruzovired {

// Lists the audio inputs as they are at the moment of the call.
class InputDeviceEnumerating {
  public:
    virtual ~InputDeviceEnumerating() = default;
    virtual std::vector<InputDevice> inputDevices() = 0;
};

}  // namespace ruzovired
