#pragma once

#include <cstdint>
#include <memory>

#include "capture/encoding/MicFormatConverting.h"

struct SwrContext;

namespace ruzovired {

// Converts with FFmpeg's resampler. The output buffer is kept from call to call and replaced only
// when a call needs more room, so steady conversion allocates nothing.
class SwrMicFormatConverter final : public MicFormatConverting {
  public:
    // Frames of room beyond the rate-scaled input length.
    static constexpr std::uint32_t headroomFrames = 64;

    // Null when the source rate is not above 0 or the resampler cannot be set up for the pair.
    static std::unique_ptr<SwrMicFormatConverter> make(const PcmFormat& from, const PcmFormat& to);
    ~SwrMicFormatConverter() override;
    SwrMicFormatConverter(const SwrMicFormatConverter&) = delete;
    SwrMicFormatConverter& operator=(const SwrMicFormatConverter&) = delete;

    const PcmBuffer& convert(const PcmBuffer& buffer) override;

    // Target rate ÷ source rate.
    double ratio() const { return ratio_; }
    // Frames the output buffer holds; 0 before the first conversion.
    std::uint32_t scratchCapacity() const { return scratchCapacity_; }

  private:
    SwrMicFormatConverter(SwrContext* context, const PcmFormat& from, const PcmFormat& to);

    SwrContext* context_;
    PcmFormat from_;
    double ratio_;
    PcmBuffer scratch_;
    std::uint32_t scratchCapacity_ = 0;
};

}  // namespace ruzovired
