#pragma once

#include <array>
#include <optional>

namespace ruzovired {

// The MPEG-4 audio sampling frequencies (ISO/IEC 14496-3), by index: 0 is 96,000 Hz, 12 is 7,350 Hz.
inline constexpr std::array<double, 13> kMpeg4SamplingFrequencies{
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// The index whose frequency equals `sampleRate` exactly; nothing for any other rate.
constexpr std::optional<unsigned> mpeg4SamplingFrequencyIndex(double sampleRate) {
    for (unsigned index = 0; index < kMpeg4SamplingFrequencies.size(); ++index) {
        if (kMpeg4SamplingFrequencies[index] == sampleRate) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
