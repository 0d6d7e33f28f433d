/*
 * Checks the reduction of PCM audio to one peak per window of about 50 ms. An accumulator is made
 * for a format, or refused, then takes byte chunks through consume; completed windows show up in
 * peaks, and finish adds a last partial window and returns the envelope. The window grid must
 * depend on frame counts alone and not on how the audio was cut into chunks. Windows standing for
 * dropped audio can be taken out afterwards by frame range.
 */
#include "capture/encoding/EnvelopeAccumulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "core/capture/AudioTestSupport.h"

namespace ruzovired {
namespace {

using testing::bytesOf;
using testing::floatBytes;

// Bytes per frame cover all channels when interleaved but a single sample when not: 32-bit stereo
// gives 8 or 4.
CaptureFormat format(double rate, std::uint32_t bits, bool isFloat, std::uint32_t channels = 1,
                     bool interleaved = true) {
    const std::uint32_t sampleBytes = bits / 8;
    return CaptureFormat{
        rate, channels, bits, isFloat, interleaved, interleaved ? sampleBytes * channels : sampleBytes, 1};
}

TEST(EnvelopeAccumulator, WindowsAreFiftyMillisecondsRoundedHalfAwayFromZero) {
    // Exact halves show the rounding: 22,050 * 0.05 is 1,102.5 and becomes 1,103, where rounding
    // half to even would give 1,102. At 11,025 the product is 551.25, which rounds down to 551.
    const std::pair<double, std::int64_t> table[] = {
        {96000, 4800}, {88200, 4410}, {64000, 3200}, {48000, 2400}, {44100, 2205},
        {32000, 1600}, {24000, 1200}, {22050, 1103}, {16000, 800},  {12000, 600},
        {11025, 551},  {8000, 400},   {7350, 368}};
    for (const auto& [rate, frames] : table) {
        EXPECT_EQ(EnvelopeAccumulator::windowSamples(rate, 0.05), frames) << rate;
        const auto accumulator = EnvelopeAccumulator::make(format(rate, 32, true), 0.05);
        ASSERT_TRUE(accumulator) << rate;
        EXPECT_EQ(accumulator->windowSamples(), frames);
        // The reported duration follows the rounded window, not the 0.05 s asked for: 1,103 /
        // 22,050 is about 0.0500227 s. Using the nominal value would let peak times drift over a
        // long recording.
        EXPECT_DOUBLE_EQ(accumulator->windowDuration(), static_cast<double>(frames) / rate);
    }
    EXPECT_EQ(EnvelopeAccumulator::windowSamples(10, 0.01), 1);  // at least one frame
    EXPECT_EQ(EnvelopeAccumulator::make(format(48000, 16, false), 0.05)->windowDuration(), 0.05);
}

TEST(EnvelopeAccumulator, RefusesFormatsItCannotMeasure) {
    // Covers a positive rate that is not accepted, integer samples of 24 and 32 bits, 16-bit
    // samples marked as float, and rates that are zero or negative.
    const CaptureFormat refused[] = {format(44000, 32, true),  format(48000, 24, false),
                                     format(48000, 32, false), format(48000, 16, true),
                                     format(0, 32, true),      format(-48000, 32, true)};
    for (const auto& f : refused) {
        EXPECT_FALSE(EnvelopeAccumulator::make(f, 0.05)) << f.sampleRate << " " << f.bitsPerChannel;
    }
    // A window of zero length is refused as well, although the format itself is fine.
    EXPECT_FALSE(EnvelopeAccumulator::make(format(48000, 32, true), 0));
}

TEST(EnvelopeAccumulator, MeasuresTheFirstChannelAcrossChunks) {
    auto mono = *EnvelopeAccumulator::make(format(48000, 32, true), 0.05);
    std::vector<float> first(1200, 0.1F);
    // The loudest sample is negative, so the expected 0.75 shows that peaks are magnitudes.
    first[700] = -0.75F;
    mono.consume(floatBytes(first));
    mono.consume(floatBytes(std::vector<float>(1200, 0.2F)));
    EXPECT_EQ(mono.peaks(), std::vector<float>{0.75F});  // one window from two chunks
    // One more sample after a full window of 2,400 opens a second window, which finish reports
    // although it holds a single frame.
    auto tail = floatBytes(std::vector<float>(1, 0.3F));
    tail.push_back(0x01);  // a trailing partial sample is ignored
    mono.consume(tail);
    EXPECT_EQ(mono.finish(), (ChannelEnvelope{0.05, {0.75F, 0.3F}}));
    // Finishing again must give the same envelope: the partial window is not appended twice.
    EXPECT_EQ(mono.finish(), (ChannelEnvelope{0.05, {0.75F, 0.3F}}));

    auto stereo = *EnvelopeAccumulator::make(format(48000, 32, true, 2), 0.05);
    EXPECT_EQ(stereo.bytesPerFrame(), 8);
    std::vector<float> interleaved;
    for (int i = 0; i < 2400; ++i) {
        interleaved.push_back(0.25F);  // left
        interleaved.push_back(0.9F);   // right, not measured
    }
    stereo.consume(floatBytes(interleaved));
    EXPECT_EQ(stereo.peaks(), std::vector<float>{0.25F});

    // A non-interleaved stereo chunk holds only its first channel, read as mono.
    auto planar = *EnvelopeAccumulator::make(format(48000, 32, true, 2, false), 0.05);
    // The stride counts samples from one measured sample to the next, so it is 1 here despite two
    // channels. A stride of 2 would skip half of the planar data.
    EXPECT_EQ(planar.sampleStride(), 1);
    planar.consume(floatBytes(std::vector<float>(2400, 0.5F)));
    EXPECT_EQ(planar.peaks(), std::vector<float>{0.5F});

    auto sixteen = *EnvelopeAccumulator::make(format(16000, 16, false), 0.05);
    std::vector<std::int16_t> samples(800, 100);
    // The lowest 16-bit value has no positive counterpart in 16 bits, so its magnitude must be
    // taken in a wider type or as a float: 32,768 / 32,768 is 1.0.
    samples[3] = -32768;
    sixteen.consume(bytesOf(samples));
    EXPECT_EQ(sixteen.peaks(), std::vector<float>{1.0F});

    auto empty = *EnvelopeAccumulator::make(format(48000, 32, true), 0.05);
    // Without any audio finish adds no partial window; the envelope has a duration but no peaks.
    EXPECT_EQ(empty.finish(), (ChannelEnvelope{0.05, {}}));
}

// Peaks of the first channel, one window at a time, the way the envelope is defined.
std::vector<float> expectedPeaks(const std::vector<float>& frames, std::int64_t window) {
    std::vector<float> peaks;
    for (std::size_t start = 0; start < frames.size(); start += static_cast<std::size_t>(window)) {
        // The last window may be short, so its end is held to the number of frames.
        const auto end = std::min(frames.size(), start + static_cast<std::size_t>(window));
        float peak = 0;
        for (auto i = start; i < end; ++i) {
            peak = std::max(peak, std::abs(frames[i]));
        }
        peaks.push_back(peak);
    }
    return peaks;
}

TEST(EnvelopeAccumulator, HowTheAudioIsCutIntoChunksNeverMovesAWindow) {
    const std::int64_t window = 2400;
    // 8,434 frames make three full windows and a fourth of 1,234, so each chunking also has to
    // handle a partial window.
    std::vector<float> frames(3 * window + 1234);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Magnitudes run from 0 to 0.5002 in a scattered order with alternating sign. They stay
        // below the 1.0 put on the second channel, so measuring the wrong channel would show at
        // once.
        frames[i] = 0.0001F * static_cast<float>((i * 7919) % 5003) * (i % 2 == 0 ? 1.0F : -1.0F);
    }
    const std::pair<const char*, std::size_t> chunkings[] = {
        {"one frame at a time", 1}, {"a prime number of frames", 977}, {"one short of a window", 2399},
        {"exactly a window", 2400}, {"one past a window", 2401},       {"everything at once", frames.size()},
    };
    for (const auto& [name, size] : chunkings) {
        for (const std::uint32_t channels : {1U, 2U}) {
            auto accumulator = *EnvelopeAccumulator::make(format(48000, 32, true, channels), 0.05);
            std::vector<float> samples;
            for (const float frame : frames) {
                samples.push_back(frame);
                if (channels == 2) {
                    samples.push_back(1.0F);  // the second channel is never measured
                }
            }
            const auto bytes = floatBytes(samples);
            // A chunk holds whole frames of all channels: 977 frames are 3,908 bytes in mono and
            // 7,816 in stereo.
            const std::size_t chunkBytes = size * channels * sizeof(float);
            for (std::size_t at = 0; at < bytes.size(); at += chunkBytes) {
                const auto end = std::min(bytes.size(), at + chunkBytes);
                accumulator.consume(std::span<const std::uint8_t>(bytes).subspan(at, end - at));
            }
            const auto kept = accumulator.finish();
            EXPECT_EQ(kept.peaks, expectedPeaks(frames, window)) << name << ", " << channels << " channels";
            // Finishing an rvalue may hand over the stored peaks instead of copying them. This
            // call must come last, because the accumulator's peaks may be gone afterwards.
            EXPECT_EQ(std::move(accumulator).finish(), kept)
                << name << ": moving the peaks out changes nothing";
        }
    }
}

TEST(EnvelopeAccumulator, RemovingDroppedAudioTakesOutTheWindowsThatStoodForIt) {
    struct Case {
        const char* name;
        std::vector<FrameRange> dropped;
        std::vector<int> removed;  // window indices gone
    };
    // A window is 2,400 frames and the audio ends at frame 48,000. A drop of 500 frames is under
    // half a window and removes nothing. The drops of 500 and 2,000 frames together remove window
    // 2 alone, which spans 4,800 to 7,200 and contains the whole second drop. Ranges that are
    // empty or run backwards count for nothing, and of 45,600 to 52,800 only the part inside
    // window 19 matters.
    const Case cases[] = {
        {"one whole window", {{24000, 26400}}, {10}},
        {"under half a window", {{1000, 1500}}, {}},
        {"two drops reaching one window together", {{1000, 1500}, {5000, 7000}}, {2}},
        {"nothing", {}, {}},
        {"empty ranges", {{500, 500}, {900, 100}}, {}},
        {"beyond the last window", {{48000, 60000}}, {}},
        {"across the end", {{45600, 52800}}, {19}},
    };
    for (const auto& c : cases) {
        std::vector<float> expected;
        for (int i = 0; i < 20; ++i) {
            if (std::find(c.removed.begin(), c.removed.end(), i) == c.removed.end()) {
                expected.push_back(static_cast<float>(i));
            }
        }
        // Twenty windows, each with its index as its peak, so the survivors can be named.
        auto labelled = *EnvelopeAccumulator::make(format(48000, 32, true), 0.05);
        for (int i = 0; i < 20; ++i) {
            // Each call supplies exactly one window, so all twenty peaks are complete without
            // calling finish.
            labelled.consume(floatBytes(std::vector<float>(2400, static_cast<float>(i))));
        }
        labelled.removeDropped(c.dropped);
        EXPECT_EQ(labelled.peaks(), expected) << c.name;
    }
    auto none = *EnvelopeAccumulator::make(format(48000, 32, true), 0.05);
    // Removing from an accumulator that has no windows yet must leave it empty and not reach past
    // the end.
    none.removeDropped(std::vector<FrameRange>{{0, 48000}});
    EXPECT_TRUE(none.peaks().empty());
}

}  // namespace
}  // namespace ruzovired
