#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "capture/encoding/PcmBuffer.h"

namespace ruzovired {

// The microphone input the recorder drives: a record stream on the chosen source.
class MicInputEngine {
  public:
    using TapBlock = std::function<void(PcmBuffer)>;

    virtual ~MicInputEngine() = default;
    // The format the input delivers now; a rate of 0 or no channels when no usable source exists.
    virtual PcmFormat currentInputFormat() = 0;
    // Receives every delivered buffer; without a format the input's own one is used.
    virtual void installTap(std::optional<PcmFormat> format, TapBlock block) = 0;
    virtual void removeTap() = 0;
    // Throws CaptureCoreError when the input cannot start.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Hands the tap, before it returns, what the running input received and has not passed on yet.
    virtual void flush() = 0;
    // Chooses the source of that id for the next start; throws CaptureCoreError when it cannot.
    virtual void setInputDevice(std::uint32_t id) = 0;
};

}  // namespace ruzovired
