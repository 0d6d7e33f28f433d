/*
 * Checks that a stream of AAC frames with ADTS headers can be cut to a plan of kept time stretches
 * without re-encoding. Most tests build a synthetic stream whose payload bytes name their frame,
 * run it through a trimmer, and read the surviving frame numbers or the returned map. A trimmer
 * takes the stream in pieces through feed, which hands back kept bytes, or walk, which is used for
 * the map alone; finish comes last and yields the plan as it was really applied. Damaged streams
 * must end in an ADTSStreamError with an exact message.
 */
#include "capture/encoding/ADTSStreamTrimmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "capture/encoding/AACEncoder.h"
#include "capture/encoding/ADTSStreamError.h"
#include "common/TempDir.h"
#include "core/capture/AudioTestSupport.h"

namespace ruzovired {
namespace {

// A synthetic stream: `count` frames at the rate's index, frame k carrying payload bytes of value k.
std::vector<std::uint8_t> syntheticStream(int count, double rate = 48000, std::size_t payload = 20) {
    // With the default payload a frame is 7 header bytes plus 20 payload bytes, so frame k starts
    // at byte 27 * k. The payload value is cast to one byte, so frame numbers stay distinct only
    // up to 256 frames.
    std::vector<std::uint8_t> stream;
    for (int k = 0; k < count; ++k) {
        // The result is dereferenced unchecked, so callers must pass a payload size and rate that
        // adtsHeader accepts.
        const auto header = *AACEncoder::adtsHeader(payload, rate);
        stream.insert(stream.end(), header.begin(), header.end());
        stream.insert(stream.end(), payload, static_cast<std::uint8_t>(k));
    }
    return stream;
}

// The payload values (frame indices) of the frames in a synthetic stream.
std::vector<int> frameIndices(const std::vector<std::uint8_t>& stream) {
    std::vector<int> indices;
    const auto frames = testing::adtsFrames(stream);
    for (const auto& frame : frames.value()) {
        // Skips the 7-byte header to reach the first payload byte, which holds the frame number.
        indices.push_back(stream[frame.offset + 7]);
    }
    return indices;
}

std::vector<int> range(int from, int to) {
    std::vector<int> values;
    for (int i = from; i < to; ++i) {
        values.push_back(i);
    }
    return values;
}

// Gives the whole stream to one feed call and returns the bytes it kept. The map exists only once
// finish has run, and finish also throws on an incomplete last frame, so it is called even when
// the caller wants no map.
std::vector<std::uint8_t> trimWhole(const OffsetMap& plan, const std::vector<std::uint8_t>& stream,
                                    OffsetMap* applied = nullptr) {
    ADTSStreamTrimmer trimmer(plan);
    auto out = trimmer.feed(stream);
    const auto map = trimmer.finish();
    if (applied != nullptr) {
        *applied = map;
    }
    return out;
}

// An AAC frame here spans 1024 samples, about 21.3 ms at 48 kHz. Cuts can fall only on multiples
// of this.
constexpr double kFrame = 1024.0 / 48000;
// Sample 95,488, about 1.989 s. Frame 93 covers samples 95,232 to 96,256 with its midpoint at
// 95,744, so this end lies inside the frame but before its midpoint.
constexpr double kSourceEnd = (1024.0 * 93 + 256) / 48000;

TEST(ADTSStreamTrimmer, KeepsWholeFramesWhoseMidpointLiesInAKeptStretch) {
    const auto stream = syntheticStream(100);  // about 2.13 s
    struct Case {
        const char* name;
        OffsetMap plan;
        std::vector<int> kept;
    };
    // In the two-stretch case the first stretch ends at sample 24,000: frame 22's midpoint is
    // 23,040 and frame 23's is 24,064, so 0 to 22 stay. The second covers 48,000 to 72,000, which
    // takes in the midpoints of frames 47 (48,640) to 69 (71,168). The last two cases share one
    // segment and differ only in the source duration, which decides whether frame 93 stays.
    const Case cases[] = {
        // Frame 46's midpoint is 47,616, frame 47's 48,640.
        {"first second of ten", {{{0, 0, 1}}, 10}, range(0, 47)},
        {"no segments", {{}, 10}, {}},
        {"two stretches",
         {{{0, 0, 0.5}, {1, 0.5, 0.5}}, 10},
         [] {
             auto kept = range(0, 23);
             auto second = range(47, 70);
             kept.insert(kept.end(), second.begin(), second.end());
             return kept;
         }()},
        // The last stretch runs to the source's end (a quarter into frame 93): that frame starts
        // before the end and stays, though its midpoint lies beyond it.
        {"to the end", {{{1.5, 0, kSourceEnd - 1.5}}, kSourceEnd}, range(70, 94)},
        {"stopping short of the end", {{{1.5, 0, kSourceEnd - 1.5}}, 3}, range(70, 93)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frameIndices(trimWhole(c.plan, stream)), c.kept) << c.name;
    }
}

// The applied map describes what was kept after rounding to frames: one second asked for becomes
// 47 frames, about 1.003 s. Its source duration is the measured 100 frames, about 2.13 s, and not
// the 10 s the plan claimed.
TEST(ADTSStreamTrimmer, ReturnsThePlanAsAppliedOnFrameBoundaries) {
    const auto stream = syntheticStream(100);
    OffsetMap applied;
    trimWhole(OffsetMap{{{0, 0, 1}}, 10}, stream, &applied);
    ASSERT_EQ(applied.segments.size(), 1U);
    EXPECT_EQ(applied.segments[0].sourceStart, 0);
    EXPECT_DOUBLE_EQ(applied.segments[0].duration, 47 * kFrame);
    EXPECT_DOUBLE_EQ(applied.sourceDuration, 100 * kFrame);

    trimWhole(OffsetMap{{{0, 0, 0.5}, {1, 0.5, 0.5}}, 10}, stream, &applied);
    ASSERT_EQ(applied.segments.size(), 2U);
    // Source time starts at the first frame kept, 47, while trimmed time continues after the 23
    // frames kept before it.
    EXPECT_DOUBLE_EQ(applied.segments[1].sourceStart, 47 * kFrame);
    EXPECT_DOUBLE_EQ(applied.segments[1].trimmedStart, 23 * kFrame);

    trimWhole(OffsetMap{{}, 10}, stream, &applied);
    EXPECT_TRUE(applied.segments.empty());
    EXPECT_DOUBLE_EQ(applied.sourceDuration, 100 * kFrame);

    // A stream without frames gives the default map, even though the plan asked for a segment.
    EXPECT_EQ(trimWhole(OffsetMap{{{0, 0, 1}}, 1}, {}, &applied).size(), 0U);
    EXPECT_EQ(applied, OffsetMap{});
}

TEST(ADTSStreamTrimmer, RefusesStreamsItCannotParse) {
    auto stream = syntheticStream(3);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::string message;
    };
    // 7 header bytes plus 20 payload bytes, so this is also the offset of frame 1.
    const std::size_t frame = 27;
    // The number in the trailing-bytes message counts the complete frames before the remainder:
    // losing one byte of three frames leaves two whole ones and 26 bytes. The reserved-index case
    // clears the four index bits with 0xC3 and puts 13 in their place. The header-only case writes
    // 7 into the 13-bit length, which is spread over the low two bits of byte 3, all of byte 4 and
    // the top three bits of byte 5.
    const Case cases[] = {
        {"truncated", [](auto& s) { s.assign(6, 0xFF); }, "6 trailing bytes after frame 0 — truncated frame"},
        {"cut last frame", [](auto& s) { s.pop_back(); },
         "26 trailing bytes after frame 2 — truncated frame"},
        {"lost sync", [&](auto& s) { s[frame + 1] = 0xE0; }, "lost sync at frame 1"},
        {"reserved index", [](auto& s) { s[2] = static_cast<std::uint8_t>((s[2] & 0xC3) | (13 << 2)); },
         "reserved sampling-frequency index 13"},
        {"header-only length",
         [](auto& s) {
             s[3] &= 0xFC;
             s[4] = 0x00;
             s[5] = static_cast<std::uint8_t>((7 << 5) | 0x1F);
         },
         "frame 0 declares 7 bytes"},
    };
    for (const auto& c : cases) {
        auto damaged = stream;
        c.damage(damaged);
        try {
            ADTSStreamTrimmer trimmer(OffsetMap{{{0, 0, 10}}, 10});
            // A cut-off frame is an error only at finish, because feed must accept partial frames
            // whose rest may still arrive. Both calls therefore sit inside the try.
            trimmer.feed(damaged);
            trimmer.finish();
            ADD_FAILURE() << c.name;
        } catch (const ADTSStreamError& error) {
            EXPECT_EQ(error, ADTSStreamError::malformed(c.message)) << c.name;
        }
    }
    // A length of 8 (one payload byte) is a frame.
    auto tiny = syntheticStream(2, 48000, 1);
    // The plan covers the whole stream, so the output must equal the input byte for byte.
    EXPECT_EQ(trimWhole(OffsetMap{{{0, 0, 10}}, 10}, tiny), tiny);
}

TEST(ADTSStreamTrimmer, WalkingGivesThePlanFeedingGivesWhateverThePieces) {
    const auto stream = syntheticStream(100);
    const OffsetMap plan{{{0, 0, 0.5}, {1, 0.5, 0.5}}, 10};
    OffsetMap fedMap;
    trimWhole(plan, stream, &fedMap);
    struct Case {
        const char* name;
        std::size_t pieceSize;
    };
    // Pieces of 40 bytes never line up with the 27-byte frames for long: the first holds frame 0
    // and 13 bytes of frame 1, so a header and its payload can arrive in different calls.
    for (const auto& c : {Case{"whole", stream.size()}, Case{"frame by frame", 27}, Case{"byte by byte", 1},
                          Case{"frames split across pieces", 40}}) {
        ADTSStreamTrimmer walker(plan);
        for (std::size_t at = 0; at < stream.size(); at += c.pieceSize) {
            walker.walk(std::span(stream).subspan(at, std::min(c.pieceSize, stream.size() - at)));
        }
        EXPECT_EQ(walker.finish(), fedMap) << c.name;
    }
    // Frame 99 is left with 24 of its 27 bytes. Walking it is accepted, and finish must throw.
    ADTSStreamTrimmer cutShort(plan);
    cutShort.walk(std::span(stream).first(stream.size() - 3));
    EXPECT_THROW(cutShort.finish(), ADTSStreamError);
}

TEST(ADTSStreamTrimmer, ARealEncodedStreamFedByteByByteGivesTheSameBytesAsFedWhole) {
    AACEncoder encoder(CaptureFormat{48000, 1, 32, true, true, 4, 1});
    const auto pcm = testing::floatBytes(testing::sineSamples(3 * 48000, 48000));
    auto stream = encoder.encode(pcm);
    // The encoder still holds audio after encode, so the bytes from finish have to be appended to
    // complete the stream.
    const auto tail = encoder.finish();
    stream.insert(stream.end(), tail.begin(), tail.end());

    const OffsetMap plan{{{0, 0, 1.25}, {2, 1.25, 1}}, 3};
    OffsetMap wholeMap;
    const auto whole = trimWhole(plan, stream, &wholeMap);

    ADTSStreamTrimmer trickle(plan);
    std::vector<std::uint8_t> pieces;
    for (auto byte : stream) {
        // The span covers a loop variable that changes on the next pass, so the outputs can match
        // only if the trimmer keeps its own copy of an unfinished frame.
        const auto out = trickle.feed(std::span(&byte, 1));
        pieces.insert(pieces.end(), out.begin(), out.end());
    }
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(trickle.finish(), wholeMap);
    ASSERT_EQ(wholeMap.segments.size(), 2U);

    ruzovired::testing::TempDir dir;
    testing::writeBytes(dir / "trimmed.aac", whole);
    const auto probed = testing::probe(dir / "trimmed.aac");
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codecName, "aac");
    EXPECT_EQ(probed->sampleRate, 48000);
    // The probe's packet count must equal the number of frames found by walking the headers, so an
    // independent reader agrees with the cut.
    EXPECT_EQ(static_cast<std::size_t>(probed->packets), testing::adtsFrames(whole)->size());
}

}  // namespace
}  // namespace ruzovired
