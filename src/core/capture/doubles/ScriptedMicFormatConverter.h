#pragma once

#include <cstdint>
#include <functional>

#include "capture/encoding/MicFormatConverting.h"

namespace ruzovired {

// Test double: turns each buffer into the rate-scaled number of silent frames of the target format,
// or throws for the buffers `fails` picks.
class ScriptedMicFormatConverter final : public MicFormatConverting {
  public:
    using FailurePredicate = std::function<bool(const PcmBuffer&)>;

    ScriptedMicFormatConverter(PcmFormat from, PcmFormat to, FailurePredicate fails = {});

    // What the resampler returns for EINVAL.
    static constexpr std::int32_t invalidArgument = -22;

    // Throws CaptureCoreError::mediaLibrary("swr_convert", invalidArgument) for a picked buffer.
    const PcmBuffer& convert(const PcmBuffer& buffer) override;

    const PcmFormat& from() const { return from_; }
    const PcmFormat& to() const { return output_.format; }

  private:
    PcmFormat from_;
    FailurePredicate fails_;
    PcmBuffer output_;
};

}  // namespace ruzovired
