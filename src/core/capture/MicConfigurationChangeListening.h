#pragma once

#include <functional>

namespace ruzovired {

// Reports that the microphone input's configuration changed: its stream moved, was suspended,
// failed or was killed.
class MicConfigurationChangeListening {
  public:
    virtual ~MicConfigurationChangeListening() = default;
    // Replaces an earlier registration.
    virtual void startListening(std::function<void()> onChange) = 0;
    virtual void stopListening() = 0;
};

}  // namespace ruzovired
