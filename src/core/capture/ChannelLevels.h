#pragma once

#include <cstdint>
#include <span>

#include "capture/encoding/AudioChunk.h"

namespace ruzovired {

// Level arithmetic of the two channels: frames seen and a decaying peak per channel.
struct ChannelLevels {
    // A peak below this counts as silence.
    static constexpr float silencePeak = 0.001F;
    // The window of one level reading, seconds.
    static constexpr double peakWindowSeconds = 0.1;
    // A channel without a chunk for longer than this shows no level, seconds.
    static constexpr double staleChannelSeconds = 1.0;

    std::uint64_t meFrames = 0;
    std::uint64_t themFrames = 0;
    float mePeak = 0;
    float themPeak = 0;

    bool meIsSilent() const { return mePeak < silencePeak; }
    bool themIsSilent() const { return themPeak < silencePeak; }

    // Counts the samples and lets the channel's peak decay by 0.85 towards the new one. The rate
    // does not enter the arithmetic.
    void observe(AudioChunk::Channel channel, std::span<const float> floatSamples, double sampleRate);

    // The largest magnitude of the bytes read as native 32-bit floats (0 below 4 bytes).
    static float peakOfFloatPCM(std::span<const std::uint8_t> bytes);

    bool operator==(const ChannelLevels&) const = default;
};

}  // namespace ruzovired
