#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ruzovired {

// The seam between the capture sink and a channel's encoder.
class AudioEncoding {
  public:
    virtual ~AudioEncoding() = default;
    // Encodes the PCM bytes of one chunk; returns the encoded bytes ready so far (possibly none).
    virtual std::vector<std::uint8_t> encode(std::span<const std::uint8_t> pcm) = 0;
    // Ends the stream; returns the encoded bytes still held.
    virtual std::vector<std::uint8_t> finish() = 0;
};

}  // namespace ruzovired
