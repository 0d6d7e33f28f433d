/*
 * Keeps a rolling peak and a frame count for each channel. Peaks use the absolute sample value,
 * and a NaN sample loses the comparison and is ignored.
 */
#include "capture/ChannelLevels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ruzovired {

void ChannelLevels::observe(AudioChunk::Channel channel, std::span<const float> floatSamples,
                            double /*sampleRate*/) {
    float peak = 0;
    for (float sample : floatSamples) {
        peak = std::max(peak, std::fabs(sample));
    }
    auto& frames = channel == AudioChunk::Channel::me ? meFrames : themFrames;
    auto& channelPeak = channel == AudioChunk::Channel::me ? mePeak : themPeak;
    frames += floatSamples.size();
    // The decay is applied per call, not per second: after a peak of 1.0, two silent calls leave
    // 0.85 and then 0.7225.
    channelPeak = std::max(peak, channelPeak * 0.85F);
}

float ChannelLevels::peakOfFloatPCM(std::span<const std::uint8_t> bytes) {
    float peak = 0;
    for (std::size_t offset = 0; offset + sizeof(float) <= bytes.size(); offset += sizeof(float)) {
        float sample = 0;
        // Copied because the bytes need not be aligned for a float.
        std::memcpy(&sample, bytes.data() + offset, sizeof(float));
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

}  // namespace ruzovired
