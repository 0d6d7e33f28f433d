#pragma once

#include <optional>

#include "capture/TapRebuildStep.h"
#include "capture/encoding/CaptureFormat.h"

namespace ruzovired {

// A call-audio source the device watcher rebuilds step by step.
class TapRebuilding {
  public:
    virtual ~TapRebuilding() = default;
    // Throws when the step fails.
    virtual void perform(TapRebuildStep step) = 0;
    // The format the capture currently delivers.
    virtual std::optional<CaptureFormat> currentTapFormat() const = 0;
};

}  // namespace ruzovired
