/*
 * Checks the AAC encoder from its frame header up to whole streams: exact header bytes, the
 * formats it refuses, and the output for float, 16-bit, interleaved and planar input. PCM goes in
 * through encode in pieces of any size, and finish must follow once to bring out what is still
 * held. encodeAll wraps that sequence, so an encoder passed to it is used up. The resulting
 * streams are split by the test support's own frame parser and also read by ffprobe, so the two
 * can be compared.
 */
#include "capture/encoding/AACEncoder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "capture/CaptureError.h"
#include "common/TempDir.h"
#include "core/capture/AudioTestSupport.h"

namespace ruzovired {
namespace {

using testing::adtsFrames;
using testing::floatBytes;
using testing::sineSamples;

// Packed 32-bit float, so 4 bytes per frame for the one channel. The rate isn't checked here,
// which lets the refusal test pass bad ones.
CaptureFormat monoFloat(double rate) {
    return CaptureFormat{rate, 1, 32, true, true, 4, 1};
}
CaptureFormat mono16(double rate) {
    return CaptureFormat{rate, 1, 16, false, true, 2, 1};
}

// The length field covers the header as well as the payload, so a payload of 371 bytes is written
// as 371 + 7 = 378.
TEST(ADTSHeader, CarriesTheRateIndexAndTheWholeFrameLength) {
    struct Case {
        std::size_t payload;
        double rate;
        std::array<std::uint8_t, 7> header;
    };
    const Case cases[] = {
        {371, 48000, {0xFF, 0xF1, 0x4C, 0x40, 0x2F, 0x5F, 0xFC}},
        {371, 44100, {0xFF, 0xF1, 0x50, 0x40, 0x2F, 0x5F, 0xFC}},
        {371, 16000, {0xFF, 0xF1, 0x60, 0x40, 0x2F, 0x5F, 0xFC}},
        {371, 96000, {0xFF, 0xF1, 0x40, 0x40, 0x2F, 0x5F, 0xFC}},
        {371, 7350, {0xFF, 0xF1, 0x70, 0x40, 0x2F, 0x5F, 0xFC}},
        {1, 48000, {0xFF, 0xF1, 0x4C, 0x40, 0x01, 0x1F, 0xFC}},
        {8184, 48000, {0xFF, 0xF1, 0x4C, 0x43, 0xFF, 0xFF, 0xFC}},  // the longest frame the field holds
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AACEncoder::adtsHeader(c.payload, c.rate), c.header) << c.payload << " at " << c.rate;
    }
    // 22000 Hz has no index in the standard's rate table, so no header can be made.
    EXPECT_EQ(AACEncoder::adtsHeader(371, 22000), std::nullopt);
    // 8184 + 7 = 8191 is the largest value the 13-bit length field holds. One byte more gives
    // nothing rather than a length that wrapped round.
    EXPECT_EQ(AACEncoder::adtsHeader(8185, 48000), std::nullopt);
}

// Only 32-bit float and 16-bit integer samples are taken, so 32 bits alone is not enough: the
// integer form is refused. A rate must match a table entry exactly; 44100.5 is not rounded to
// 44100.
TEST(AACEncoder, RefusesFormatsItCannotEncodeWithClearTexts) {
    struct Case {
        CaptureFormat format;
        std::string text;
    };
    const Case cases[] = {
        {{0, 1, 32, true, true, 4, 1}, "AACEncoder: degenerate capture format"},
        {{-48000, 1, 32, true, true, 4, 1}, "AACEncoder: degenerate capture format"},
        {{48000, 0, 32, true, true, 4, 1}, "AACEncoder: degenerate capture format"},
        {{48000, 1, 24, false, true, 3, 1}, "AACEncoder: unsupported sample width 24 bits (isFloat=false)"},
        {{48000, 1, 32, false, true, 4, 1}, "AACEncoder: unsupported sample width 32 bits (isFloat=false)"},
        {{48000, 1, 64, true, true, 8, 1}, "AACEncoder: unsupported sample width 64 bits (isFloat=true)"},
        {monoFloat(22000), "AACEncoder: sample rate 22000 Hz is not an MPEG-4 sampling frequency"},
        {monoFloat(44100.5), "AACEncoder: sample rate 44100.5 Hz is not an MPEG-4 sampling frequency"},
    };
    for (const auto& c : cases) {
        try {
            AACEncoder encoder(c.format);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const CaptureError& error) {
            EXPECT_EQ(error, CaptureError::sourceFailed(c.text));
        }
    }
}

// Feeds the PCM in chunks and appends the encoder's tail. chunkBytes must be above 0, or the loop
// never advances, and a multiple of the frame size if chunks are not to split a frame.
std::vector<std::uint8_t> encodeAll(AACEncoder& encoder, const std::vector<std::uint8_t>& pcm,
                                    std::size_t chunkBytes) {
    std::vector<std::uint8_t> out;
    for (std::size_t offset = 0; offset < pcm.size(); offset += chunkBytes) {
        // The last chunk may be shorter than the others.
        const auto end = std::min(pcm.size(), offset + chunkBytes);
        const auto encoded = encoder.encode(std::span(pcm).subspan(offset, end - offset));
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    const auto tail = encoder.finish();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// A format with the output expected for it.
struct StreamCase {
    const char* name;
    CaptureFormat format;
    // Picks how the samples are written as bytes, so it must agree with the sample width in
    // format.
    bool sixteenBit;
    // The third header byte, which carries the rate index and so is the same in every frame of a
    // stream.
    std::uint8_t rateByte;
};

// Found by GoogleTest through the type's namespace; without it a failing case would be printed as
// raw bytes.
void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name;
}

class AACEncoderStreams : public ::testing::TestWithParam<StreamCase> {};

// One second of a tone in odd-sized chunks gives whole frames of this rate, and ffprobe reads them.
TEST_P(AACEncoderStreams, EncodeWholeADTSFramesThatFFprobeReads) {
    const auto& param = GetParam();
    const double rate = param.format.sampleRate;
    const auto samples = sineSamples(static_cast<std::size_t>(rate), rate);
    const auto pcm = param.sixteenBit ? testing::int16Bytes(samples) : floatBytes(samples);
    AACEncoder encoder(param.format);
    // 1234 frames is no multiple of the 1024 samples in an AAC frame, so the encoder has to carry
    // a remainder from one call to the next.
    const auto stream = encodeAll(encoder, pcm, 1234 * param.format.bytesPerFrame);

    const auto frames = adtsFrames(stream);
    ASSERT_TRUE(frames);
    // 1,024 samples per frame, plus the encoder's priming frame and its flush.
    const auto expected = static_cast<std::size_t>(rate) / 1024 + 1;
    // At 48000 Hz, 48000 / 1024 gives 46, so 47 to 49 frames are accepted. The range leaves room
    // for how the priming and the flush fall.
    EXPECT_GE(frames->size(), expected);
    EXPECT_LE(frames->size(), expected + 2);
    for (const auto& frame : *frames) {
        EXPECT_EQ(stream[frame.offset + 1], 0xF1);
        EXPECT_EQ(stream[frame.offset + 2], param.rateByte);
        EXPECT_EQ(stream[frame.offset + 6], 0xFC);
        // 768 bytes of payload at most, plus the 7-byte header.
        EXPECT_LE(frame.length, 768U + 7U);
    }

    ruzovired::testing::TempDir dir;
    testing::writeBytes(dir / "out.aac", stream);
    const auto probed = testing::probe(dir / "out.aac");
    ASSERT_TRUE(probed) << "ffprobe could not read the stream";
    EXPECT_EQ(probed->codecName, "aac");
    EXPECT_EQ(probed->profile, "LC");
    EXPECT_EQ(probed->sampleRate, static_cast<int>(rate));
    EXPECT_EQ(probed->channels, 1);
    // ffprobe's count has to equal the parser's, which shows that no frame was lost or split
    // between the two readings.
    EXPECT_EQ(probed->packets, static_cast<long>(frames->size()));
}

INSTANTIATE_TEST_SUITE_P(Formats, AACEncoderStreams,
                         ::testing::Values(StreamCase{"float48k", monoFloat(48000), false, 0x4C},
                                           StreamCase{"int16at48k", mono16(48000), true, 0x4C},
                                           StreamCase{"float16k", monoFloat(16000), false, 0x60},
                                           StreamCase{"int16at44k1", mono16(44100), true, 0x50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AACEncoder, EncodesOnlyTheFirstChannelOfInterleavedInput) {
    const auto left = sineSamples(48000, 48000, 440);
    // A louder tone of another pitch, so that any leak of the second channel would change the
    // encoded bytes.
    const auto right = sineSamples(48000, 48000, 3000, 0.9F);
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < left.size(); ++i) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    AACEncoder mono(monoFloat(48000));
    AACEncoder stereo(CaptureFormat{48000, 2, 32, true, true, 8, 1});
    // The chunk sizes differ in bytes but both hold 4800 frames, so the two encoders are fed in
    // equal steps and their output can be compared byte for byte.
    EXPECT_EQ(encodeAll(stereo, floatBytes(interleaved), 4800 * 8),
              encodeAll(mono, floatBytes(left), 4800 * 4));

    // A non-interleaved chunk already holds only the first channel.
    AACEncoder planar(CaptureFormat{48000, 2, 32, true, false, 4, 1});
    // A new encoder is needed because encodeAll has already finished the first one.
    AACEncoder mono2(monoFloat(48000));
    EXPECT_EQ(encodeAll(planar, floatBytes(left), 4800 * 4), encodeAll(mono2, floatBytes(left), 4800 * 4));
}

TEST(AACEncoder, NothingToEncodeGivesNothingAndFinishIsOnce) {
    AACEncoder stereo(CaptureFormat{48000, 2, 32, true, true, 8, 1});
    // 6 bytes, where one stereo float frame takes 8.
    EXPECT_TRUE(stereo.encode(std::vector<std::uint8_t>(6, 1)).empty());  // less than one frame
    EXPECT_TRUE(stereo.encode({}).empty());

    AACEncoder encoder(monoFloat(48000));
    EXPECT_TRUE(encoder.encode(floatBytes(sineSamples(1000, 48000))).empty());  // under one AAC frame
    // The 1000 samples held back are fewer than the 1024 of a frame, so they come out only here,
    // as a complete frame.
    const auto tail = encoder.finish();
    EXPECT_TRUE(adtsFrames(tail));
    EXPECT_FALSE(tail.empty());
    EXPECT_TRUE(encoder.finish().empty());
    // After finish the encoder stays closed: even a full second of audio gives nothing and raises
    // no error.
    EXPECT_TRUE(encoder.encode(floatBytes(sineSamples(48000, 48000))).empty());
}

}  // namespace
}  // namespace ruzovired
