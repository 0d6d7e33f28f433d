#pragma once

#include <functional>

#include "capture/OutputFormatSignature.h"

namespace ruzovired {

// Reports that the default output's format, or the capture stream's, may have changed.
class OutputFormatListening {
  public:
    virtual ~OutputFormatListening() = default;
    virtual void startListening(std::function<void()> onChange) = 0;
    // Follows the current default output and capture stream; nothing while not listening.
    virtual void retarget() = 0;
    virtual void stopListening() = 0;
    virtual OutputFormatSignature signature() = 0;
};

}  // namespace ruzovired
