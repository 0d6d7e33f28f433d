/*
 * Checks how raw PCM bytes become a peak magnitude between 0 and 1. One test gives peakOfPCM small
 * byte buffers with a format or none; the other compares the block routine peakMagnitude with a
 * plain maximum over pcmSampleMagnitude. Both treat 16-bit samples as fractions of 32,768. The two
 * differ in scope: peakOfPCM looks at all channels, while peakMagnitude reads one sample per
 * stride.
 */
#include "capture/encoding/PcmSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/capture/AudioTestSupport.h"

namespace ruzovired {
namespace {

using testing::monoFormat;

TEST(PcmSamplesTest, PeaksFollowTheChannelFormat) {
    const std::vector<std::int16_t> int16{100, -16384, 2000, -32768};
    const std::vector<float> floats{0.25F, -0.75F, 0.5F};
    // Two channels of 16-bit samples take 4 bytes per frame, so the frame size has to change along
    // with the channel count.
    const auto stereoInt16 = [] {
        auto format = monoFormat(false);
        format.channelCount = 2;
        format.bytesPerFrame = 4;
        return format;
    }();
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::optional<CaptureFormat> format;
        float peak;
    };
    // The stereo row is a single frame whose peak is in the second channel, 16,384 / 32,768 = 0.5.
    // The bytes 00 40 are the little-endian sample 16,384 when read as 16 bits, but only half a
    // float, and an incomplete sample is ignored.
    const std::vector<Case> cases{
        {testing::bytesOf(int16), monoFormat(false), 1.0F},
        {testing::bytesOf(std::vector<std::int16_t>{100, -16384}), monoFormat(false), 0.5F},
        {testing::bytesOf(std::vector<std::int16_t>{1, -16384}), stereoInt16, 0.5F},  // every sample
        {testing::bytesOf(floats), monoFormat(true), 0.75F},
        {testing::bytesOf(floats), std::nullopt, 0.75F},  // no format: 32-bit floats
        {{0x00, 0x40}, monoFormat(true), 0.0F},           // no whole float
        {{0x00, 0x40}, monoFormat(false), 0.5F},          // one whole 16-bit sample
        {{}, monoFormat(false), 0.0F},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_FLOAT_EQ(peakOfPCM(cases[i].bytes, cases[i].format), cases[i].peak) << "case " << i;
    }
}

// The block peak must find the one loud sample wherever it lies among the runs it keeps, in the
// tail past the last whole run included, and never read a sample the stride skips.
TEST(PcmSamplesTest, BlockPeaksAgreeWithTheSampleBySampleFold) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t samplesPerFrame;
        bool isFloat;
    };
    const Case cases[] = {
        {"no samples", 0, 1, true},         {"fewer than one run", 5, 1, true},
        {"exactly one run", 8, 1, true},    {"runs and a tail", 19, 1, true},
        {"a whole chunk", 4800, 1, true},   {"interleaved stereo", 37, 2, true},
        {"sixteen-bit mono", 23, 1, false}, {"sixteen-bit six channels", 41, 6, false},
    };
    for (const auto& c : cases) {
        const std::size_t sampleBytes = c.isFloat ? 4 : 2;
        const std::size_t stride = sampleBytes * c.samplesPerFrame;
        // The maximum with 1 lets the empty case run once. The loud sample moves by a seventh of
        // the count, at least 1: for 19 samples it visits 0, 2, 4 and so on to 18, which reaches
        // the tail after two runs of eight.
        for (std::size_t loud = 0; loud < std::max<std::size_t>(c.count, 1);
             loud += std::max<std::size_t>(1, c.count / 7)) {
            std::vector<std::uint8_t> bytes(c.count * stride);
            for (std::size_t i = 0; i < c.count * c.samplesPerFrame; ++i) {
                // Quiet measured samples, louder unmeasured ones, one loud measured sample.
                const bool measured = i % c.samplesPerFrame == 0;
                const bool isLoud = measured && i / c.samplesPerFrame == loud;
                // Measured quiet samples stay at or below 0.096, and unmeasured ones are 0.99,
                // above the loud 0.875. Reading a skipped sample would therefore raise the result
                // to about 0.99.
                const float value = isLoud ? -0.875F : measured ? 0.001F * static_cast<float>(i % 97) : 0.99F;
                if (c.isFloat) {
                    std::memcpy(bytes.data() + i * 4, &value, 4);
                } else {
                    // -0.875 becomes exactly -28,672, and 0.99 becomes 32,440, so the values fit
                    // in 16 bits.
                    const auto sample = static_cast<std::int16_t>(value * 32768.0F);
                    std::memcpy(bytes.data() + i * 2, &sample, 2);
                }
            }
            float expected = 0;
            for (std::size_t i = 0; i < c.count; ++i) {
                expected = std::max(expected, pcmSampleMagnitude(bytes.data() + i * stride, c.isFloat));
            }
            // Exact equality is right here because a maximum selects one of the magnitudes and
            // adds no rounding. With no samples the data pointer may be null, and the result must
            // be 0.
            EXPECT_EQ(peakMagnitude(bytes.data(), c.count, stride, c.isFloat), expected)
                << c.name << ", loud sample " << loud;
        }
    }
}

}  // namespace
}  // namespace ruzovired
