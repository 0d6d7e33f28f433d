#pragma once

#include <memory>

#include "capture/encoding/MicFormatConverting.h"

namespace ruzovired {

// Converts what a rebuilt call-audio capture delivers back to the format latched at start, so the
// channel keeps one format for the whole recording.
class TapFormatBridge {
  public:
    enum class State { passthrough, converting, unusable };

    TapFormatBridge(PcmFormat original, MakeMicFormatConverter makeConverter);

    // Takes `current` as the delivered format and returns the new state.
    State adopt(const PcmFormat& current);
    // The buffer in the original format: itself when passing through, else the converter's reused
    // output. Throws CaptureCoreError when it cannot convert.
    const PcmBuffer& bridge(const PcmBuffer& buffer);

    State state() const { return state_; }
    bool isConverting() const { return state_ == State::converting; }
    const PcmFormat& original() const { return original_; }

  private:
    PcmFormat original_;
    MakeMicFormatConverter makeConverter_;
    std::unique_ptr<MicFormatConverting> converter_;
    State state_ = State::passthrough;
};

}  // namespace ruzovired
