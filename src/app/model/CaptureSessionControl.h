#pragma once

#include <optional>

#include "capture/CaptureStopReason.h"
#include "support/Uuid.h"

namespace ruzovired {

// What the model asks of the recording session it holds: whether it records, which recording, and
// to stop it. Thread-safe; `stop` blocks until the recording is finalized and throws what
// finalizing throws.
class CaptureSessionControl {
  public:
    virtual ~CaptureSessionControl() = default;
    virtual bool isRunning() const = 0;
    virtual std::optional<Uuid> itemId() const = 0;
    virtual std::optional<Uuid> stop(CaptureStopReason reason) = 0;
};

}  // namespace ruzovired
