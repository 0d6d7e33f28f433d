#pragma once

#include <cstdint>
#include <string>

#include "capture/encoding/CaptureFormat.h"

namespace ruzovired {

// The format of interleaved PCM as the sound server delivers it and the converters take it.
struct PcmFormat {
    enum class SampleFormat { float32, int16, int32 };

    SampleFormat sampleFormat = SampleFormat::float32;
    double sampleRate = 0;
    std::uint32_t channelCount = 0;

    bool operator==(const PcmFormat&) const = default;

    std::uint32_t bytesPerSample() const;
    std::uint32_t bytesPerFrame() const { return bytesPerSample() * channelCount; }
    // A positive rate and at least one channel.
    bool isUsable() const { return sampleRate > 0 && channelCount > 0; }
    CaptureFormat captureFormat() const;
    // For messages, e.g. "<1 ch, 48000 Hz, Float32, interleaved>".
    std::string description() const;
};

}  // namespace ruzovired
