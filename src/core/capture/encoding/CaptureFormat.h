#pragma once

#include <cstdint>

namespace ruzovired {

// The PCM format in which a source delivers its chunks.
struct CaptureFormat {
    double sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t bitsPerChannel = 0;
    bool isFloat = false;
    // Channels interleaved in one buffer (else one buffer per channel, and a chunk holds the first).
    bool isInterleaved = true;
    // Bytes of one frame of one buffer (non-interleaved: one channel's sample).
    std::uint32_t bytesPerFrame = 0;
    std::uint32_t framesPerPacket = 1;

    bool operator==(const CaptureFormat&) const = default;

    // Bytes that `frameCount` frames take across all buffers of the format.
    std::int64_t byteCount(std::uint32_t frameCount) const;
};

}  // namespace ruzovired
