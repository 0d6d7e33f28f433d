/*
 * Checks the conversion of PCM buffers between sample rates, sample types and channel counts. A
 * converter is made for a fixed source and target format, with null for formats it cannot handle,
 * and then convert is called once per block. It returns a reference to a buffer that the converter
 * keeps and reuses, so results must be read or copied before the next call.
 */
#include "capture/encoding/SwrMicFormatConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/capture/SoundTestSupport.h"

namespace ruzovired {
namespace {

using testing::floatMono;
using testing::floatsOf;
using testing::pcmBuffer;

// The phase starts at zero for each buffer, so consecutive buffers join smoothly only if each
// holds whole cycles.
PcmBuffer sine(double rate, std::uint32_t frames, double hz) {
    PcmBuffer buffer = pcmBuffer(floatMono(rate), frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * i / rate));
        std::memcpy(buffer.data.data() + std::size_t{i} * 4, &value, 4);
    }
    return buffer;
}

TEST(SwrMicFormatConverterTest, RefusesASourceWithoutRate) {
    // The source has a rate of 0 here; the next check gives the target 0 channels instead.
    EXPECT_EQ(SwrMicFormatConverter::make(PcmFormat{PcmFormat::SampleFormat::float32, 0, 1}, floatMono()),
              nullptr);
    EXPECT_EQ(SwrMicFormatConverter::make(floatMono(), PcmFormat{PcmFormat::SampleFormat::float32, 48000, 0}),
              nullptr);
}

TEST(SwrMicFormatConverterTest, KeepsItsOutputBufferUntilACallNeedsMoreRoom) {
    auto converter = SwrMicFormatConverter::make(floatMono(48000), floatMono(24000));
    ASSERT_NE(converter, nullptr);
    EXPECT_DOUBLE_EQ(converter->ratio(), 0.5);
    // The capacities equal the converted length plus 64: 480 * 0.5 + 64 = 304 and 1024 * 0.5 + 64
    // = 576. The final 100 frames need far less, yet the larger buffer stays.
    const struct {
        std::uint32_t frames;
        std::uint32_t capacity;
        bool sameBuffer;
    } steps[] = {{480, 304, false}, {480, 304, true}, {1024, 576, false}, {100, 576, true}};
    const std::uint8_t* previous = nullptr;
    for (const auto& step : steps) {
        const PcmBuffer& out = converter->convert(pcmBuffer(floatMono(48000), step.frames));
        EXPECT_EQ(converter->scratchCapacity(), step.capacity) << step.frames;
        if (previous != nullptr) {
            EXPECT_EQ(out.data.data() == previous, step.sameBuffer) << step.frames;
        }
        previous = out.data.data();
        EXPECT_EQ(out.format, floatMono(24000));
        // The data is sized to the frames produced, 4 bytes for a mono float, and not to the
        // capacity.
        EXPECT_EQ(out.data.size(), std::size_t{out.frameLength} * 4);
    }
}

TEST(SwrMicFormatConverterTest, ResamplingKeepsPitchAndLength) {
    auto converter = SwrMicFormatConverter::make(floatMono(44100), floatMono(48000));
    ASSERT_NE(converter, nullptr);
    std::vector<float> output;
    for (int block = 0; block < 10; ++block) {
        // 4,410 frames at 44.1 kHz hold exactly 100 cycles of 1 kHz, so ten blocks form one
        // unbroken second of tone.
        const PcmBuffer& out = converter->convert(sine(44100, 4410, 1000));
        const auto samples = floatsOf(out.data);
        output.insert(output.end(), samples.begin(), samples.end());
    }
    // The tolerance of 100 frames leaves room for samples the resampler holds back, since nothing
    // here flushes it.
    EXPECT_NEAR(static_cast<double>(output.size()), 48000.0, 100.0);
    int crossings = 0;
    for (std::size_t i = 1; i < output.size(); ++i) {
        // A tone crosses zero twice per cycle, hence about 2,000 crossings for 1,000 cycles.
        crossings += (output[i - 1] < 0) != (output[i] < 0) ? 1 : 0;
    }
    EXPECT_NEAR(crossings, 2000, 10) << "a 1 kHz tone over one second";
}

TEST(SwrMicFormatConverterTest, ConvertsSampleTypeAndChannels) {
    auto converter =
        SwrMicFormatConverter::make(PcmFormat{PcmFormat::SampleFormat::int16, 48000, 2}, floatMono(48000));
    ASSERT_NE(converter, nullptr);
    // 256 frames of two 16-bit channels take 4 bytes each, which makes the 512 samples filled
    // below.
    PcmBuffer stereo{PcmFormat{PcmFormat::SampleFormat::int16, 48000, 2}, 256,
                     std::vector<std::uint8_t>(256 * 4)};
    for (std::size_t i = 0; i < 512; ++i) {
        const std::int16_t value = 16384;  // half scale on both channels
        std::memcpy(stereo.data.data() + i * 2, &value, 2);
    }
    const PcmBuffer& out = converter->convert(stereo);
    // Without this check an empty output would pass, as the loop would compare nothing.
    ASSERT_GT(out.frameLength, 0U);
    for (float sample : floatsOf(out.data)) {
        // 16,384 / 32,768 is 0.5. Two equal channels must mix to that same level and not add up to
        // 1.0.
        EXPECT_NEAR(sample, 0.5F, 0.02F);
    }
}

}  // namespace
}  // namespace ruzovired
