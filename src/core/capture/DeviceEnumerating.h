#pragma once

#include <string>

namespace ruzovired {

// Names the default output device.
class DeviceEnumerating {
  public:
    virtual ~DeviceEnumerating() = default;
    // The default output's unique name; throws CaptureCoreError when it cannot be read.
    virtual std::string defaultOutputDeviceUID() = 0;
};

}  // namespace ruzovired
