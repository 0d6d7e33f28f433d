#pragma once

#include <functional>

namespace ruzovired {

// Reports that the sound server's default input changed.
class DefaultInputListening {
  public:
    virtual ~DefaultInputListening() = default;
    // Replaces an earlier registration.
    virtual void startListening(std::function<void()> onChange) = 0;
    virtual void stopListening() = 0;
};

}  // namespace ruzovired
