/*
 * Checks the small value types of capture and storage: channel names, buffer sizes, error texts,
 * status equality and peak metering. The tests share no state; each builds its values, calls one
 * or two functions and compares the results with literals worked out by hand. Many of the literals
 * are texts that people or logs see, so a change of wording in the types has to be made here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <pulse/def.h>

#include "capture/CaptureCoreError.h"
#include "capture/CaptureError.h"
#include "capture/CaptureStatus.h"
#include "capture/ChannelLevels.h"
#include "capture/encoding/AudioChunk.h"
#include "capture/encoding/CaptureFormat.h"
#include "storage/RecordingChannel.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired {
namespace {

// Two separate enums carry the same names, so the test holds them together: both reject the same
// near misses, and the conversion maps each channel to its namesake.
TEST(AudioChunkChannel, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(rawValue(AudioChunk::Channel::me), "me");
    EXPECT_EQ(rawValue(AudioChunk::Channel::them), "them");
    EXPECT_EQ(fromRawValue<AudioChunk::Channel>("them"), AudioChunk::Channel::them);
    for (const char* text : {"Me", "THEM", "", "me "}) {
        EXPECT_EQ(fromRawValue<AudioChunk::Channel>(text), std::nullopt) << text;
        EXPECT_EQ(fromRawValue<RecordingChannel>(text), std::nullopt) << text;
    }
    EXPECT_EQ(toRecordingChannel(AudioChunk::Channel::me), RecordingChannel::me);
    EXPECT_EQ(toRecordingChannel(AudioChunk::Channel::them), RecordingChannel::them);
    EXPECT_EQ(rawValue(RecordingChannel::them), "them");
}

TEST(CaptureFormat, ByteCountCoversEveryBufferOfTheFormat) {
    struct Case {
        CaptureFormat format;
        std::uint32_t frames;
        std::int64_t bytes;
    };
    // In a non-interleaved format the bytes per frame describe one channel's buffer, so the size
    // is multiplied by the channel count: 10 × 4 × 2 = 80. In an interleaved one they already span
    // the channels: 10 × 8 = 80. The last case gives 137,438,953,440 bytes, which is beyond 32
    // bits, so the product must be computed in 64 bits.
    const Case cases[] = {
        {{48000, 2, 32, true, false, 4, 1}, 10, 80},      // two buffers of 40 bytes
        {{48000, 2, 32, true, true, 8, 1}, 10, 80},       // one interleaved buffer
        {{48000, 0, 32, true, false, 4, 1}, 10, 40},      // no channels still means one buffer
        {{16000, 1, 16, false, true, 2, 1}, 4800, 9600},  // mono 16-bit
        {{48000, 8, 32, true, false, 4, 1}, 0xFFFFFFFFU, 0xFFFFFFFFLL * 4 * 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.format.byteCount(c.frames), c.bytes);
    }
    // Equality covers the packet size as well, although two formats that differ in nothing else
    // give the same byte count here.
    CaptureFormat other = cases[0].format;
    EXPECT_EQ(other, cases[0].format);
    other.framesPerPacket = 2;
    EXPECT_NE(other, cases[0].format);
}

// A failed sound-server or media-library call names the call and the library's own word for the
// error, so that a log line says what went wrong without a table of codes at hand.
TEST(CaptureErrors, ALibraryErrorIsDescribedByItsCallAndTheLibrarysText) {
    using Kind = CaptureCoreError::Kind;
    struct Case {
        Kind kind;
        const char* call;
        std::int32_t error;
        const char* description;
    };
    // A code the library knows yields its text with the number in brackets; another yields a
    // generic phrase with the bare number. The sign counts: 6 is a refused connection for the
    // sound server, but -6 is unknown and is not folded to 6.
    const Case cases[] = {
        {Kind::soundServer, "pa_context_connect", PA_ERR_CONNECTIONREFUSED,
         "pa_context_connect failed: Connection refused (6)"},
        {Kind::soundServer, "pa_context_get_source_output_info_list", PA_ERR_TIMEOUT,
         "pa_context_get_source_output_info_list failed: Timeout (8)"},
        {Kind::soundServer, "select input device 12", PA_ERR_NOENTITY,
         "select input device 12 failed: No such entity (5)"},
        {Kind::soundServer, "pa_stream_new", PA_ERR_CONNECTIONTERMINATED,
         "pa_stream_new failed: Connection terminated (11)"},
        {Kind::soundServer, "pa_context_connect", 9999, "pa_context_connect failed: sound server error 9999"},
        {Kind::soundServer, "pa_context_connect", -6, "pa_context_connect failed: sound server error -6"},
        // The resampler's codes are negative errno values and FFmpeg's own tags.
        {Kind::mediaLibrary, "swr_convert", -22, "swr_convert failed: Invalid argument (-22)"},
        {Kind::mediaLibrary, "swr_convert", -12, "swr_convert failed: Cannot allocate memory (-12)"},
        {Kind::mediaLibrary, "swr_init", -1094995529,
         "swr_init failed: Invalid data found when processing input (-1094995529)"},
        {Kind::mediaLibrary, "swr_convert", -123456789, "swr_convert failed: media library error -123456789"},
    };
    for (const auto& c : cases) {
        // The description joins call and code, but both must also stay readable on their own,
        // which is why text() and status() are compared separately below.
        const auto error = c.kind == Kind::soundServer ? CaptureCoreError::soundServer(c.call, c.error)
                                                       : CaptureCoreError::mediaLibrary(c.call, c.error);
        EXPECT_STREQ(error.what(), c.description);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.text(), c.call);
        EXPECT_EQ(error.status(), c.error);
    }
    // Call and code are the same on both sides, so the kind alone has to make them unequal.
    EXPECT_FALSE(CaptureCoreError::soundServer("a", 1) == CaptureCoreError::mediaLibrary("a", 1));
}

TEST(CaptureErrors, DescribeThemselvesAndCompareByCaseAndPayload) {
    EXPECT_STREQ(CaptureCoreError::missing("default sink").what(), "missing: default sink");
    EXPECT_EQ(CaptureCoreError::mediaLibrary("a", -1), CaptureCoreError::mediaLibrary("a", -1));
    EXPECT_FALSE(CaptureCoreError::mediaLibrary("a", -1) == CaptureCoreError::mediaLibrary("a", -2));
    // Equal text is not enough for equality between a missing item and a failed call.
    EXPECT_FALSE(CaptureCoreError::missing("a") == CaptureCoreError::mediaLibrary("a", 0));

    EXPECT_STREQ(CaptureError::sourceFailed("boom").what(), "boom");
    EXPECT_EQ(CaptureError::sourceFailed("x"), CaptureError::sourceFailed("x"));
    EXPECT_FALSE(CaptureError::sourceFailed("x") == CaptureError::sourceFailed("y"));
    EXPECT_FALSE(CaptureError::alreadyRunning() == CaptureError::notRunning());

    // The code carried by the status takes part in equality, so -50 and -51 are two different
    // statuses even though the case is the same.
    EXPECT_EQ(CaptureStatus::systemChannelUnavailable(-50), CaptureStatus::systemChannelUnavailable(-50));
    EXPECT_NE(CaptureStatus::systemChannelUnavailable(-50), CaptureStatus::systemChannelUnavailable(-51));
    EXPECT_NE(CaptureStatus::failed("a"), CaptureStatus::failed("b"));
    EXPECT_NE(CaptureStatus::idle(), CaptureStatus::running());
}

// The id, reason or length given to an error must not leak into the message for people. Two unlike
// kinds, io and invalidKeyLength, share one general sentence, while equality still tells kinds and
// payloads apart.
TEST(RecordingStoreError, ShowsPeopleOnlyTheMessageOfItsKind) {
    EXPECT_EQ(RecordingStoreError::notFound("ABC").userFacingMessage(), "Recording not found.");
    EXPECT_EQ(RecordingStoreError::io("disk").userFacingMessage(),
              "The recording store hit an unexpected error.");
    EXPECT_EQ(RecordingStoreError::invalidKeyLength(16).userFacingMessage(),
              "The recording store hit an unexpected error.");
    EXPECT_EQ(RecordingStoreError::alreadyFinalized("X").userFacingMessage(),
              "This recording was already finalized.");
    EXPECT_EQ(RecordingStoreError::notFound("a"), RecordingStoreError::notFound("a"));
    EXPECT_FALSE(RecordingStoreError::notFound("a") == RecordingStoreError::notFound("b"));
    EXPECT_FALSE(RecordingStoreError::keychain(5) == RecordingStoreError::invalidKeyLength(5));
}

// Lays the samples out as raw bytes in the machine's own byte order, the form peakOfFloatPCM
// reads. Copying with memcpy avoids any aliasing or alignment question.
std::vector<std::uint8_t> floats(std::initializer_list<float> values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

// The peak is the largest magnitude, so -0.5 gives 0.5. Bytes that do not fill a float are
// ignored: three bytes hold no sample and give 0, and five bytes give the peak of the first four.
TEST(ChannelLevels, PeakOfFloatPCMReadsWholeSamplesOnly) {
    EXPECT_EQ(ChannelLevels::peakOfFloatPCM(std::vector<std::uint8_t>{1, 2, 3}), 0.0F);
    EXPECT_EQ(ChannelLevels::peakOfFloatPCM(floats({0.25F, -0.5F, 0.1F})), 0.5F);
    auto withTail = floats({0.25F});
    withTail.push_back(0xFF);
    EXPECT_EQ(ChannelLevels::peakOfFloatPCM(withTail), 0.25F);
}

TEST(ChannelLevels, ObserveCountsFramesAndLetsThePeakDecay) {
    ChannelLevels levels;
    const std::vector<float> loud{0.2F, -0.1F};
    levels.observe(AudioChunk::Channel::them, loud, 48000);
    EXPECT_EQ(levels.themFrames, 2U);
    EXPECT_FLOAT_EQ(levels.themPeak, 0.2F);
    const std::vector<float> quiet{0.1F};
    // The quieter buffer does not pull the peak straight down to 0.1. The old peak falls to 85
    // percent, 0.2 × 0.85 = 0.17, and stays because it is still the larger value.
    levels.observe(AudioChunk::Channel::them, quiet, 48000);
    EXPECT_FLOAT_EQ(levels.themPeak, 0.17F);
    EXPECT_EQ(levels.themFrames, 3U);
    EXPECT_EQ(levels.meFrames, 0U);
    EXPECT_TRUE(levels.meIsSilent());
    EXPECT_FALSE(levels.themIsSilent());
    // An empty buffer is valid input and leaves the peak at zero.
    levels.observe(AudioChunk::Channel::me, {}, 48000);
    EXPECT_EQ(levels.mePeak, 0.0F);
}

}  // namespace
}  // namespace ruzovired
