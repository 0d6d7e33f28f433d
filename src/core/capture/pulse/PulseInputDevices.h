#pragma once

#include <optional>
#include <string>

#include "capture/InputDeviceEnumerating.h"
#include "capture/pulse/PulseConnection.h"

namespace ruzovired {

// The sound server's sources that are not monitors, in the server's order. Every call reads the
// server afresh; a failure shrinks the answer instead of raising an error.
class PulseInputDevices final : public InputDeviceEnumerating {
  public:
    explicit PulseInputDevices(std::optional<std::string> serverAddress = std::nullopt);

    std::vector<InputDevice> inputDevices() override;

  private:
    PulseConnection connection_;
};

}  // namespace ruzovired
