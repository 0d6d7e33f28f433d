#pragma once

#include <functional>

namespace ruzovired {

// Reports that the default output device may have changed.
class DefaultOutputListening {
  public:
    virtual ~DefaultOutputListening() = default;
    // Replaces an earlier registration; throws CaptureCoreError when it cannot listen.
    virtual void startListening(std::function<void()> onChange) = 0;
    virtual void stopListening() = 0;
};

}  // namespace ruzovired
