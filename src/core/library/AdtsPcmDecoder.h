#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace ruzovired {

// Decodes a whole ADTS AAC stream to mono 32-bit float samples at one rate, through libavcodec's
// "aac" decoder and libswresample. Pure apart from the codec libraries; any thread. Throws
// std::runtime_error "audio does not decode: <why>" when no frame decodes.
class AdtsPcmDecoder {
  public:
    static std::vector<float> decode(std::span<const std::uint8_t> adts, int sampleRate);
};

}  // namespace ruzovired
