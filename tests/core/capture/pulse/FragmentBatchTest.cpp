// The gathering of a record stream's blocks into fragments before they leave the sound server's
// thread.

#include "capture/pulse/FragmentBatch.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace ruzovired {
namespace {

// One float32 channel makes a frame 4 bytes, which the byte counts below rely on.
const PcmFormat kFloatMono{PcmFormat::SampleFormat::float32, 48000, 1};

// Feeds `blocks` of the given byte counts (bytes counting up from 0) into a batch of
// `fragmentFrames`, then flushes it when asked; gives every buffer handed on.
std::vector<PcmBuffer> gather(std::uint32_t fragmentFrames, const std::vector<std::size_t>& blocks,
                              bool flush) {
    FragmentBatch batch(kFloatMono, fragmentFrames);
    std::vector<PcmBuffer> handed;
    const auto keep = [&](PcmBuffer buffer) { handed.push_back(std::move(buffer)); };
    // Runs on across blocks and wraps from 255 to 0, so a byte's value tells its place in the
    // stream modulo 256.
    std::uint8_t next = 0;
    for (const std::size_t size : blocks) {
        std::vector<std::uint8_t> block(size);
        for (auto& byte : block) {
            byte = next++;
        }
        batch.append(block, keep);
    }
    if (flush) {
        batch.flush(keep);
    }
    return handed;
}

std::vector<std::uint32_t> frameLengths(const std::vector<PcmBuffer>& buffers) {
    std::vector<std::uint32_t> lengths;
    for (const auto& buffer : buffers) {
        lengths.push_back(buffer.frameLength);
    }
    return lengths;
}

struct BatchCase {
    const char* name;
    std::vector<std::size_t> blocks;  // bytes of each block the stream delivers, 4 bytes a frame
    bool flush;
    // The frame count of each buffer handed on, in order. With blocks of 12 and 8 bytes, 12 stay
    // below the 16 of a fragment; the second block brings 20, and all of it goes on as one buffer
    // of 5 frames.
    std::vector<std::uint32_t> handedFrames;
};

// Fragments of 4 frames (16 bytes).
const BatchCase kBatchCases[] = {
    {"BlocksSmallerThanAFragmentWaitForEachOther", {8}, false, {}},
    {"BlocksThatFillAFragmentGoOnAsOneBuffer", {8, 4, 4}, false, {4}},
    {"ABlockThatOvershootsTakesEverythingGatheredAlong", {12, 8}, false, {5}},
    {"ABlockOfSeveralFragmentsGoesOnWhole", {40}, false, {10}},
    {"AfterAFragmentTheNextOneGathersAfresh", {16, 8, 8}, false, {4, 4}},
    {"APartOfAFrameWaitsForItsRest", {6, 10}, false, {4}},
    {"AFlushHandsOnWhatIsGathered", {8}, true, {2}},
    {"AFlushKeepsBackAPartOfAFrame", {18}, true, {4}},
    {"AFlushWithLessThanAFrameHandsOnNothing", {2}, true, {}},
    {"AFlushOfNothingHandsOnNothing", {}, true, {}},
};

class FragmentBatchCases : public ::testing::TestWithParam<BatchCase> {};

// Bytes that do not fill a frame are held back even by a flush: a block of 18 bytes gives one
// buffer of 4 frames, and 2 bytes stay in the batch.
TEST_P(FragmentBatchCases, HandsOnWholeFramesOnceAFragmentIsGathered) {
    const auto& c = GetParam();
    const auto handed = gather(4, c.blocks, c.flush);
    EXPECT_EQ(frameLengths(handed), c.handedFrames);
    for (const auto& buffer : handed) {
        EXPECT_EQ(buffer.format, kFloatMono);
        // The length in frames and the bytes carried must agree, so no buffer holds a stray part
        // of a frame.
        EXPECT_EQ(buffer.data.size(), std::size_t{buffer.frameLength} * 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, FragmentBatchCases, ::testing::ValuesIn(kBatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The block sizes are mostly no multiple of 4, so frames are split across blocks. With fragments
// of 32 bytes, the first four blocks bring 85: 84 go on as 21 frames and 1 byte waits for the next
// block.
TEST(FragmentBatch, KeepsEveryByteInOrderAcrossBuffersAndFlushes) {
    const std::vector<std::size_t> blocks{3, 17, 1, 64, 5, 7, 200, 2, 11};
    const auto handed = gather(8, blocks, true);
    std::vector<std::uint8_t> joined;
    for (const auto& buffer : handed) {
        joined.insert(joined.end(), buffer.data.begin(), buffer.data.end());
    }
    const std::size_t total = std::accumulate(blocks.begin(), blocks.end(), std::size_t{0});
    // Rounds down to whole frames: the blocks make 310 bytes, of which 308 come out and 2 remain
    // after the flush.
    std::vector<std::uint8_t> expected(total / 4 * 4);
    // iota on a uint8_t wraps at 256 just as the counter in gather does, so the two sequences
    // match over the full length.
    std::iota(expected.begin(), expected.end(), std::uint8_t{0});
    EXPECT_EQ(joined, expected);
}

// Here taking a block and handing on are separate steps, which append joins into one call.
TEST(FragmentBatch, BlocksTakenTogetherGoOnAsOneBufferOnlyOnceTheyMakeAFragment) {
    FragmentBatch batch(kFloatMono, 4);
    std::vector<PcmBuffer> handed;
    const auto keep = [&](PcmBuffer buffer) { handed.push_back(std::move(buffer)); };
    batch.take(std::vector<std::uint8_t>(8, 1));
    batch.handOnFragment(keep);
    EXPECT_TRUE(handed.empty()) << "half a fragment stays";
    // 8 bytes are 2 of the 4 frames, so 2 are still needed.
    EXPECT_EQ(batch.framesShortOfFragment(), 2U);
    batch.take(std::vector<std::uint8_t>(12, 2));
    batch.take(std::vector<std::uint8_t>(6, 3));
    EXPECT_TRUE(handed.empty()) << "taking hands on nothing";
    batch.handOnFragment(keep);
    // The 8 bytes kept plus 12 and 6 make 26: 6 whole frames go on together and 2 bytes stay.
    EXPECT_EQ(frameLengths(handed), std::vector<std::uint32_t>{6});
    EXPECT_EQ(batch.framesShortOfFragment(), 4U) << "the part of a frame left counts for nothing";
}

// With a fragment size of 0 the threshold is met at once, so a single frame of 4 bytes goes on
// without a flush.
TEST(FragmentBatch, AFragmentOfNoFramesStillHandsOnEveryFrame) {
    FragmentBatch batch(kFloatMono, 0);
    std::vector<PcmBuffer> handed;
    batch.append(std::vector<std::uint8_t>(4, 1),
                 [&](PcmBuffer buffer) { handed.push_back(std::move(buffer)); });
    EXPECT_EQ(frameLengths(handed), std::vector<std::uint32_t>{1});
}

}  // namespace
}  // namespace ruzovired
