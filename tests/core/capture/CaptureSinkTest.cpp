/*
 * Drives a capture sink with scripted encoders and a plain-file store that can fail or hold its
 * writes on request. Chunks go through ingest, which encodes, queues and flushes them, and finish
 * then stores the encoder tails, the side data and the finalization. Results are read from the
 * store's files and call list and from the sink's counters. Most checks rest on frame arithmetic:
 * audio that was dropped or lost is cut from the timeline, and a gap takes its place. Store faults
 * have to be switched on and off between the right ingests, because the expected numbers depend on
 * when a flush is tried. The last two tests check the frame shifting directly, without a sink.
 */
#include "capture/CaptureSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "capture/doubles/PlainFileCaptureSinkStore.h"
#include "common/LogCapture.h"
#include "common/Patience.h"
#include "common/TempDir.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired {
namespace {

using Channel = AudioChunk::Channel;
using Point = ChannelPauses::Point;
using Segment = ChannelFill::Segment;
using DropMark = CaptureSink::DropMark;

// Encoder double: each call returns what the script says for that call's index (0, 1, ...).
class ScriptedEncoder final : public AudioEncoding {
  public:
    using Script = std::function<std::vector<std::uint8_t>(int call, std::span<const std::uint8_t> pcm)>;

    // The tail is what finish returns, standing for the bytes an encoder still holds when the
    // audio ends.
    explicit ScriptedEncoder(Script script, std::vector<std::uint8_t> tail = {})
        : script_(std::move(script)), tail_(std::move(tail)) {}

    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> pcm) override {
        // The index advances before the script runs, so a call that throws still uses up its
        // number and the next chunk gets the following one.
        return script_(calls_++, pcm);
    }
    std::vector<std::uint8_t> finish() override {
        if (failFinish_) {
            throw std::runtime_error("encoder finish failed");
        }
        return tail_;
    }
    // Has to be called while the sink is alive, since the sink owns the encoder. From then on
    // finish throws and the tail is never handed over.
    void failFinish() { failFinish_ = true; }

  private:
    Script script_;
    std::vector<std::uint8_t> tail_;
    int calls_ = 0;
    bool failFinish_ = false;
};

// Every call returns `size` bytes all holding the call's index.
ScriptedEncoder::Script fixedBytes(std::size_t size) {
    // Because the bytes carry the call's index, a test can read the order of the segments back
    // from the stored file. The cast wraps after 255 calls.
    return [size](int call, std::span<const std::uint8_t>) {
        return std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(call));
    };
}

// The 32-bit mono samples take four bytes per frame, the factor pcmFrames uses and the one needed
// to turn lost bytes into frames.
const CaptureFormat kMonoFloat48k{48000, 1, 32, true, true, 4, 1};

// `frames` frames of silence as 48 kHz mono float bytes.
std::vector<std::uint8_t> pcmFrames(std::size_t frames) {
    return std::vector<std::uint8_t>(frames * 4, 0);
}

// The sample time stays 0 for all these chunks, so the positions the tests expect come from
// counting frames. lostBytesBefore is in PCM bytes, not frames: 9,600 lost frames are passed as
// 38,400.
AudioChunk chunk(Channel channel, std::size_t frames, double pausedBefore = 0, bool isFill = false,
                 std::uint64_t lostBytesBefore = 0) {
    return AudioChunk{channel, 0, pcmFrames(frames), isFill, pausedBefore, lostBytesBefore};
}

class CaptureSinkTest : public ::testing::Test {
  protected:
    CaptureSinkTest() : store(std::make_shared<PlainFileCaptureSinkStore>(dir.path() / "rec")) {}

    // A sink over the store with one ScriptedEncoder per given channel (kept for the test to reach)
    // and 48 kHz mono float formats for both channels.
    std::unique_ptr<CaptureSink> makeSink(std::map<Channel, ScriptedEncoder::Script> scripts,
                                          std::int64_t flushEvery = CaptureSink::defaultFlushEveryBytes,
                                          std::int64_t maxPending = CaptureSink::defaultMaxPendingBytes,
                                          CaptureSink::Formats formats = {{Channel::me, kMonoFloat48k},
                                                                          {Channel::them, kMonoFloat48k}}) {
        // This local map hides the fixture member of the same name, which is why the member is
        // written as this->encoders below.
        CaptureSink::Encoders encoders;
        for (auto& [channel, script] : scripts) {
            // The 10-byte tail shows up in the expected sizes: one 8-byte chunk stored by finish
            // makes an append of 18 bytes.
            auto encoder =
                std::make_unique<ScriptedEncoder>(std::move(script), std::vector<std::uint8_t>(10, 0xEE));
            // The pointer is taken before ownership moves into the sink, so it can be used just as
            // long as that sink exists.
            this->encoders[channel] = encoder.get();
            encoders[channel] = std::move(encoder);
        }
        return std::make_unique<CaptureSink>(store, itemId, std::move(encoders), formats, flushEvery,
                                             maxPending);
    }

    std::optional<ChannelPauses> storedPauses(Channel channel) const {
        const auto path = dir.path() / "rec" / (std::string(rawValue(channel)) + "Pauses.json");
        if (!std::filesystem::exists(path)) {
            return std::nullopt;
        }
        return testing::readJson(path).get<ChannelPauses>();
    }

    // Fill is stored for the microphone alone, so the file name is fixed and no channel is passed.
    std::optional<ChannelFill> storedFill() const {
        const auto path = dir.path() / "rec" / "meFill.json";
        if (!std::filesystem::exists(path)) {
            return std::nullopt;
        }
        return testing::readJson(path).get<ChannelFill>();
    }

    ruzovired::testing::TempDir dir;
    std::shared_ptr<PlainFileCaptureSinkStore> store;
    // Kept as a member so that a test can check that the id returned by finish is a different one.
    Uuid itemId = Uuid::random();
    std::map<Channel, ScriptedEncoder*> encoders;
    testing::LogCapture log;
};

std::exception_ptr ioFailure() {
    return std::make_exception_ptr(std::runtime_error("write failed"));
}

TEST_F(CaptureSinkTest, ChunksOfAChannelWithoutEncoderChangeNothing) {
    // With a threshold of 1 a single queued byte would cause an append, so an empty call list
    // shows that nothing was queued. The channel does have a format here, which leaves the missing
    // encoder as the reason.
    auto sink = makeSink({{Channel::me, fixedBytes(100)}}, 1);
    sink->ingest(chunk(Channel::them, 480, 2.0));
    EXPECT_TRUE(store->calls().empty());
    EXPECT_EQ(sink->pendingBytes(Channel::them), 0);
    sink->ingest(chunk(Channel::me, 480));
    sink->finish(1);
    EXPECT_FALSE(storedPauses(Channel::them));
    EXPECT_TRUE(store->appends(RecordingChannel::them).empty());
}

TEST_F(CaptureSinkTest, BatchesAppendsAtTheThresholdAndFlushesEverySegmentWithAThresholdOfZero) {
    auto batched = makeSink({{Channel::them, fixedBytes(6000)}});
    for (int i = 0; i < 5; ++i) {
        batched->ingest(chunk(Channel::them, 4800));
    }
    // 6,000 + 6,000 + 6,000 reaches 16,384: one append of three segments, then two wait.
    EXPECT_EQ(store->appends(RecordingChannel::them), std::vector<std::size_t>{18000});
    EXPECT_EQ(batched->pendingBytes(Channel::them), 12000);
    EXPECT_EQ(batched->flushCount(), 1);

    ruzovired::testing::TempDir other;
    // makeSink builds on the store member, so replacing it gives the second sink an empty folder
    // and a fresh list of appends.
    store = std::make_shared<PlainFileCaptureSinkStore>(other.path());
    auto eager = makeSink({{Channel::me, fixedBytes(3)}}, 0);
    eager->ingest(chunk(Channel::me, 480));
    eager->ingest(chunk(Channel::me, 480));
    EXPECT_EQ(store->appends(RecordingChannel::me), (std::vector<std::size_t>{3, 3}));
}

TEST_F(CaptureSinkTest, QuietAudioFarBelowTheByteThresholdStillReachesTheStoreEveryFiveSeconds) {
    // 10 bytes for each tenth of a second: the byte threshold alone would wait 27 minutes.
    auto sink = makeSink({{Channel::me, fixedBytes(10)}});
    // 49 chunks of 4,800 frames are 4.9 s. The fiftieth brings the queue to 240,000 frames,
    // exactly 5 s, and its 50 segments of 10 bytes go out as one append of 500.
    for (int i = 0; i < 49; ++i) {
        sink->ingest(chunk(Channel::me, 4800));
    }
    EXPECT_TRUE(store->appends(RecordingChannel::me).empty()) << "4.9 s of audio is not yet due";
    sink->ingest(chunk(Channel::me, 4800));
    EXPECT_EQ(store->appends(RecordingChannel::me), std::vector<std::size_t>{500});
    // The five seconds are counted anew after a flush, so it takes another 50 chunks to cause the
    // second append.
    for (int i = 0; i < 50; ++i) {
        sink->ingest(chunk(Channel::me, 4800));
    }
    EXPECT_EQ(store->appends(RecordingChannel::me), (std::vector<std::size_t>{500, 500}));
    EXPECT_EQ(sink->pendingBytes(Channel::me), 0);
}

TEST_F(CaptureSinkTest, EmptyEncoderOutputAddsNoSegmentButItsFramesCount) {
    auto sink =
        makeSink({{Channel::me,
                   [](int call, auto) {
                       return call == 0 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(8, 1);
                   }}},
                 1);
    // The encoder returns nothing for this chunk, as a real one may while it is still filling a
    // packet. Even a threshold of 1 has nothing to flush.
    sink->ingest(chunk(Channel::me, 480));
    EXPECT_TRUE(store->appends(RecordingChannel::me).empty());
    sink->ingest(chunk(Channel::me, 480, 2.0));
    sink->finish(1);
    // The pause lies at frame 480 because the first chunk's frames advance the timeline although
    // it produced no bytes.
    EXPECT_EQ(storedPauses(Channel::me), (ChannelPauses{48000, 960, {{480, 2.0}}}));
}

// Walks one channel through the cases that shape its side data: adjoining fill chunks, ordinary
// audio, and pauses that meet at the same frame.
TEST_F(CaptureSinkTest, KeepsPausesAndFillOnTheChannelTimeline) {
    auto sink = makeSink({{Channel::me, fixedBytes(8)}, {Channel::them, fixedBytes(8)}});
    sink->ingest(chunk(Channel::me, 480, 0, true));
    sink->ingest(chunk(Channel::me, 480, 0, true));
    sink->ingest(chunk(Channel::me, 480));
    sink->ingest(chunk(Channel::me, 0, 3.0));            // a pause with no audio after it yet ...
    sink->ingest(chunk(Channel::me, 240, 2.0, true));    // ... and another: one point of 5 s
    sink->ingest(chunk(Channel::them, 480, 1.0, true));  // fill is kept for the microphone only
    sink->finish(1);
    // The first two fill chunks touch and merge into 0 to 960. The ordinary chunk ends at 1,440,
    // where the last 240 fill frames begin, giving 1,680 in all. Both pauses fall at 1,440, so 3.0
    // and 2.0 add up.
    EXPECT_EQ(storedFill(), (ChannelFill{48000, 1680, {{0, 960}, {1440, 240}}}));
    EXPECT_EQ(storedPauses(Channel::me), (ChannelPauses{48000, 1680, {{1440, 5.0}}}));
    EXPECT_EQ(storedPauses(Channel::them), (ChannelPauses{48000, 480, {{0, 1.0}}}));
}

TEST_F(CaptureSinkTest, AFailedFlushKeepsItsSegmentsAheadOfNewerOnes) {
    auto sink = makeSink({{Channel::me, fixedBytes(4)}}, 1);
    store->failAppends(ioFailure());
    // With a threshold of 1 each ingest tries to flush. The store's error reaches the caller, yet
    // the encoded segment stays queued, so the caller must not send the chunk again.
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 480)), std::runtime_error);
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 480)), std::runtime_error);
    store->stopFailingAppends();
    sink->ingest(chunk(Channel::me, 480));
    EXPECT_EQ(store->appends(RecordingChannel::me), std::vector<std::size_t>{12});
    // The indices 0, 1 and 2 appear once each and in order, so the failed flushes neither encoded
    // anything twice nor let newer audio overtake older.
    EXPECT_EQ(testing::readBytes(store->channelFile(RecordingChannel::me)),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(sink->droppedBytes(), 0);
}

TEST_F(CaptureSinkTest, TheCapDropsTheOldestSegmentsButNeverTheNewest) {
    constexpr std::size_t MiB = 1 << 20;
    // Each of these segments is far above the flush threshold, so every ingest below tries to
    // write and throws.
    auto sink = makeSink({{Channel::me, fixedBytes(MiB)}, {Channel::them, fixedBytes(5 * MiB)}});
    store->failAppends(ioFailure());
    for (int i = 0; i < 5; ++i) {
        EXPECT_THROW(sink->ingest(chunk(Channel::me, 4800)), std::runtime_error);
    }
    // Five segments of 1 MiB were queued and four remain. The one dropped is the first, hence a
    // mark covering frames 0 to 4,800.
    EXPECT_EQ(sink->pendingBytes(Channel::me), static_cast<std::int64_t>(4 * MiB));
    EXPECT_EQ(sink->droppedBytes(), static_cast<std::int64_t>(MiB));
    EXPECT_EQ(sink->dropMarks(Channel::me), (std::vector<DropMark>{{0, 4800}}));

    // This single segment is larger than the cap on its own. It is also the newest, so it stays
    // queued and the dropped count does not move.
    EXPECT_THROW(sink->ingest(chunk(Channel::them, 4800)), std::runtime_error);
    EXPECT_EQ(sink->pendingBytes(Channel::them), static_cast<std::int64_t>(5 * MiB));
    EXPECT_EQ(sink->droppedBytes(), static_cast<std::int64_t>(MiB));
}

// Drop marks start where the last stored or dropped audio ended and grow while nothing is stored.
TEST_F(CaptureSinkTest, DropMarksFollowTheFrontierOfStoredAudio) {
    // Every chunk yields 100 bytes (the fifth none); more than 150 queued drops the oldest.
    auto sink = makeSink(
        {{Channel::me, [](int call, auto) { return std::vector<std::uint8_t>(call == 4 ? 0 : 100, 1); }}}, 1,
        150);
    // From here on the chunks cover frames 0 to 1,000, 1,000 to 3,000, 3,000 to 4,000 and 4,000 to
    // 6,000. The empty one adds nothing, and the last two run to 7,000 and 8,000.
    sink->ingest(chunk(Channel::me, 1000));  // stored: frontier 1,000
    store->failAppends(ioFailure());
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 2000)), std::runtime_error);  // queued through 3,000
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 1000)), std::runtime_error);  // drops through 3,000
    EXPECT_EQ(sink->dropMarks(Channel::me), (std::vector<DropMark>{{1000, 2000}}));
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 2000)), std::runtime_error);  // drops through 4,000
    // The chunk dropped now starts at 3,000, right where the first mark ends, so that mark grows
    // from 2,000 to 3,000 frames and no second one is added.
    EXPECT_EQ(sink->dropMarks(Channel::me), (std::vector<DropMark>{{1000, 3000}}));

    store->stopFailingAppends();
    // The chunk yields no bytes, but the 100 already waiting are above the threshold of 1, so the
    // flush is still tried and succeeds.
    sink->ingest(chunk(Channel::me, 0));  // stores the queue, which ends at 6,000
    store->failAppends(ioFailure());
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 1000)), std::runtime_error);
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 1000)), std::runtime_error);  // drops through 7,000
    // Storing the queue moved the frontier from 4,000 to 6,000. The next drop does not touch the
    // old mark and opens a new one.
    EXPECT_EQ(sink->dropMarks(Channel::me), (std::vector<DropMark>{{1000, 3000}, {6000, 1000}}));
}

TEST_F(CaptureSinkTest, WithEveryAppendFailingThePendingBytesStayBoundedAndDropsBecomePausePoints) {
    constexpr std::int64_t cap = 64 * 1024;
    auto sink = makeSink({{Channel::them, fixedBytes(5000)}}, CaptureSink::defaultFlushEveryBytes, cap);
    // Plays one outage: appends of this channel fail for the given number of chunks, then one more
    // chunk goes through and takes the queue with it. It adds chunks + 1 to the timeline.
    auto failFor = [&](int chunks) {
        store->failAppends(ioFailure(), RecordingChannel::them);
        for (int i = 0; i < chunks; ++i) {
            // The first few ingests after an empty queue do not throw, because three segments make
            // 15,000 bytes, below the 16,384 that trigger a flush. EXPECT_THROW would therefore
            // not fit here.
            try {
                sink->ingest(chunk(Channel::them, 4800));  // throws whenever it tries to flush
            } catch (const std::runtime_error&) {
            }
            // The allowance of one segment covers the newest one, which may stand on top of a full
            // queue.
            EXPECT_LE(sink->pendingBytes(Channel::them), cap + 5000);
        }
        store->stopFailingAppends();
        sink->ingest(chunk(Channel::them, 4800));  // stores everything still queued
    };
    // The successful store at the end of the first outage separates the two, so they leave two
    // marks and not one long one.
    failFor(100);
    failFor(50);
    EXPECT_GT(sink->droppedBytes(), 0);
    const auto marks = sink->dropMarks(Channel::them);
    ASSERT_EQ(marks.size(), 2U);
    EXPECT_EQ(marks[0].startFrame, 0);

    sink->finish(10);
    const auto pauses = storedPauses(Channel::them);
    ASSERT_TRUE(pauses);
    // The marks count frames of the captured audio, while pause points count frames of the stored
    // audio. The second point therefore moves back by the frames the first outage removed.
    const std::vector<Point> expected{
        {0, static_cast<double>(marks[0].frameCount) / 48000},
        {marks[1].startFrame - marks[0].frameCount, static_cast<double>(marks[1].frameCount) / 48000}};
    EXPECT_EQ(pauses->points, expected);
    // The outages sent 101 and 51 chunks, 152 together, and the dropped frames are taken off that
    // total.
    EXPECT_EQ(pauses->totalFrames, 152 * 4800 - marks[0].frameCount - marks[1].frameCount);
}

TEST_F(CaptureSinkTest, AudioLostBeforeTheSinkBecomesAGapAtItsPlace) {
    auto sink = makeSink({{Channel::me, fixedBytes(8)}});
    sink->ingest(chunk(Channel::me, 4800));
    sink->ingest(chunk(Channel::me, 4800, 0.5, false, 9600 * 4));  // 9,600 frames lost before it
    sink->finish(1);
    EXPECT_EQ(sink->lostFrames(Channel::me), 9600);
    // The 9,600 lost frames are 0.2 s, which joins the pause of 0.5 s in one point of 0.7 s at
    // frame 4,800. The total holds just the two chunks that arrived.
    EXPECT_EQ(storedPauses(Channel::me), (ChannelPauses{48000, 9600, {{4800, 0.7}}}));
}

TEST_F(CaptureSinkTest, AChunkThatFailsToEncodeBecomesAGapAndTheOtherChannelIsUntouched) {
    auto failing = [](int call, std::span<const std::uint8_t>) -> std::vector<std::uint8_t> {
        // The index belongs to this encoder alone, so it is the microphone's second chunk that
        // fails, whatever the other channel sends in between.
        if (call == 1) {
            throw std::runtime_error("encode failed");
        }
        return std::vector<std::uint8_t>(8, 1);
    };
    auto sink = makeSink({{Channel::me, failing}, {Channel::them, fixedBytes(8)}});
    sink->ingest(chunk(Channel::me, 4800));
    sink->ingest(chunk(Channel::them, 4800));
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 4800, 0.25)), std::runtime_error);
    sink->ingest(chunk(Channel::me, 4800));
    sink->ingest(chunk(Channel::them, 4800));
    sink->finish(1);
    const auto pauses = storedPauses(Channel::me);
    ASSERT_TRUE(pauses);
    ASSERT_EQ(pauses->points.size(), 1U);
    EXPECT_EQ(pauses->points[0].frame, 4800);
    // The pause of 0.25 s before the failed chunk is kept and the chunk's own 4,800 frames add 0.1
    // s. The comparison allows for rounding in that sum.
    EXPECT_DOUBLE_EQ(pauses->points[0].gapSeconds, 0.35);
    EXPECT_EQ(pauses->totalFrames, 9600);
    EXPECT_EQ(sink->lostFrames(Channel::me), 4800);
    EXPECT_FALSE(storedPauses(Channel::them));
}

TEST_F(CaptureSinkTest, AFailedEncodeOfTheLastChunkBecomesAGapAtTheChannelEnd) {
    auto sink = makeSink({{Channel::me, [](int call, auto) -> std::vector<std::uint8_t> {
                               if (call == 1) {
                                   throw std::runtime_error("encode failed");
                               }
                               return std::vector<std::uint8_t>(8, 1);
                           }}});
    sink->ingest(chunk(Channel::me, 2400));
    EXPECT_THROW(sink->ingest(chunk(Channel::me, 4800)), std::runtime_error);
    sink->finish(1);
    // No audio follows the failure, so the gap can't wait for a later chunk to carry it. It is
    // written at frame 2,400, equal to the total, which marks the end of the stored audio.
    EXPECT_EQ(storedPauses(Channel::me), (ChannelPauses{48000, 2400, {{2400, 0.1}}}));
}

TEST_F(CaptureSinkTest, FinishWithoutSideDataOnlyFlushesAndFinalizes) {
    // The empty format map is what switches the side data off here: the call list below has no
    // envelope, fill or pause write.
    auto sink = makeSink({{Channel::me, fixedBytes(8)}, {Channel::them, fixedBytes(8)}},
                         CaptureSink::defaultFlushEveryBytes, CaptureSink::defaultMaxPendingBytes, {});
    sink->ingest(chunk(Channel::me, 480));
    sink->ingest(chunk(Channel::them, 480));
    sink->finish(3);
    EXPECT_EQ(store->calls(),
              (std::vector<std::string>{"appendChannel me", "appendChannel them", "finalize"}));
    EXPECT_EQ(store->finalizedDuration(), 3);
    // The encoders' last bytes follow what was queued.
    EXPECT_EQ(store->appends(RecordingChannel::me), std::vector<std::size_t>{18});
}

TEST_F(CaptureSinkTest, FinishWritesEnvelopesFillAndPausesBeforeFinalizing) {
    auto sink = makeSink({{Channel::me, fixedBytes(8)}, {Channel::them, fixedBytes(8)}});
    auto loud = testing::floatBytes(testing::sineSamples(4800, 48000, 440, 0.5F));
    // This one chunk carries both fill and a pause, so the microphone produces all three kinds of
    // side data.
    sink->ingest(AudioChunk{Channel::me, 0, loud, true, 1.0, 0});
    sink->ingest(AudioChunk{Channel::them, 0, loud, false, 0, 0});
    const Uuid uploadId = sink->finish(2);
    // The order matters as well as the set: audio first, then side data, then the finalization.
    // There is no pause write for them, because that channel had no gap.
    EXPECT_EQ(store->calls(),
              (std::vector<std::string>{"appendChannel me", "appendChannel them", "writeEnvelope me",
                                        "writeEnvelope them", "writeMeFill", "writePauses me", "finalize"}));
    const auto envelope = testing::readJson(dir.path() / "rec" / "me.envelope.json").get<ChannelEnvelope>();
    // 4,800 frames at 2,400 per peak give two values, each near the tone's amplitude of 0.5.
    EXPECT_EQ(envelope.peaks.size(), 2U);
    EXPECT_NEAR(envelope.peaks[0], 0.5, 0.001);
    const auto finalized = testing::readJson(dir.path() / "rec" / "finalized.json");
    EXPECT_EQ(finalized["uploadId"], uploadId.string());
}

TEST_F(CaptureSinkTest, FailedSideDataWritesDoNotStopTheFinalizationAndEachIsLogged) {
    auto sink = makeSink({{Channel::me, fixedBytes(8)}});
    sink->ingest(chunk(Channel::me, 480, 1.0, true));
    // Without a second argument the fault covers all three kinds of side data, hence the three
    // messages below.
    store->failSideDataWrites(std::make_exception_ptr(std::runtime_error("no space for side data")));
    sink->finish(1);
    EXPECT_EQ(store->calls().back(), "finalize");
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "sink: me envelope not saved — no space for side data",
                                  "sink: me fill not saved — no space for side data",
                                  "sink: me pause points not saved — no space for side data",
                              }));
}

struct SideDataFailureCase {
    const char* name;
    // The one kind of write that fails in this case; the other two kinds are expected to succeed.
    PlainFileCaptureSinkStore::SideData failing;
    std::vector<std::string> logged;
    // Files in the store's folder: those of the failing kind, and those of the other kinds.
    std::vector<std::string> unsaved;
    std::vector<std::string> saved;
};

void PrintTo(const SideDataFailureCase& c, std::ostream* out) {
    *out << c.name;
}

// The rows fit the two chunks the test sends: the microphone has fill and a pause, the other
// channel just a pause. That is why the fill row expects one message and the other rows two.
const SideDataFailureCase kSideDataFailures[] = {
    {"Envelope",
     PlainFileCaptureSinkStore::SideData::envelope,
     {"sink: me envelope not saved — disk full", "sink: them envelope not saved — disk full"},
     {"me.envelope.json", "them.envelope.json"},
     {"meFill.json", "mePauses.json", "themPauses.json"}},
    {"Fill",
     PlainFileCaptureSinkStore::SideData::fill,
     {"sink: me fill not saved — disk full"},
     {"meFill.json"},
     {"me.envelope.json", "them.envelope.json", "mePauses.json", "themPauses.json"}},
    {"PausePoints",
     PlainFileCaptureSinkStore::SideData::pauses,
     {"sink: me pause points not saved — disk full", "sink: them pause points not saved — disk full"},
     {"mePauses.json", "themPauses.json"},
     {"me.envelope.json", "them.envelope.json", "meFill.json"}},
};

class CaptureSinkSideDataFailure : public CaptureSinkTest,
                                   public ::testing::WithParamInterface<SideDataFailureCase> {};

TEST_P(CaptureSinkSideDataFailure, IsLoggedWithItsChannelWhileEveryOtherWriteStillHappens) {
    const auto& c = GetParam();
    const testing::LogCapture logs;
    auto sink = makeSink({{Channel::me, fixedBytes(8)}, {Channel::them, fixedBytes(8)}});
    sink->ingest(chunk(Channel::me, 480, 1.0, true));
    sink->ingest(chunk(Channel::them, 480, 2.0));
    // Set after the chunks went in and before finish, the call that writes the side data.
    store->failSideDataWrites(std::make_exception_ptr(std::runtime_error("disk full")), c.failing);
    sink->finish(1);

    EXPECT_EQ(logs.messages(), c.logged);
    // The list is the same in all cases because the store records a call even when it makes that
    // call fail. The files checked below show which writes took effect.
    EXPECT_EQ(store->calls(),
              (std::vector<std::string>{"appendChannel me", "appendChannel them", "writeEnvelope me",
                                        "writeEnvelope them", "writeMeFill", "writePauses me",
                                        "writePauses them", "finalize"}));
    for (const auto& file : c.unsaved) {
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "rec" / file)) << file;
    }
    for (const auto& file : c.saved) {
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "rec" / file)) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(SideData, CaptureSinkSideDataFailure, ::testing::ValuesIn(kSideDataFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureSinkTest, ALastFlushThatFailsIsLoggedWhileTheSavedRecordingIsReturned) {
    auto sink = makeSink({{Channel::me, fixedBytes(8)}, {Channel::them, fixedBytes(8)}});
    sink->ingest(chunk(Channel::me, 4800));
    sink->ingest(chunk(Channel::them, 4800));
    // Each channel has just 8 bytes queued, far below the threshold, so nothing has been written
    // yet and the fault strikes the flush inside finish.
    store->failAppends(std::make_exception_ptr(std::runtime_error("disk gone")), RecordingChannel::them);
    const Uuid uploadId = sink->finish(1);
    EXPECT_EQ(store->calls().back(), "finalize");
    EXPECT_EQ(store->finalizedDuration(), 1);
    EXPECT_NE(uploadId, itemId);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"sink: them final write failed — disk gone"});
    // The lost tail is a drop: 18 bytes, and a gap at the end of the stored (empty) timeline.
    EXPECT_EQ(sink->droppedBytes(), 18);
    // None of this channel's audio was stored, so the total is 0 and its 4,800 lost frames appear
    // as 0.1 s at frame 0.
    EXPECT_EQ(storedPauses(Channel::them), (ChannelPauses{48000, 0, {{0, 0.1}}}));
}

TEST_F(CaptureSinkTest, AnEncoderThatFailsToFinishLosesItsQueuedBytesAsADrop) {
    // 10,000 bytes stay below the flush threshold, so the microphone's audio is still queued when
    // its encoder fails.
    auto sink = makeSink({{Channel::me, fixedBytes(10000)}, {Channel::them, fixedBytes(8)}});
    sink->ingest(chunk(Channel::me, 4800));
    sink->ingest(chunk(Channel::them, 4800));
    encoders[Channel::me]->failFinish();
    sink->finish(1);
    // The count is 10,000 and not 10,010, because the encoder threw before it handed over its
    // tail.
    EXPECT_EQ(sink->droppedBytes(), 10000);
    EXPECT_EQ(sink->dropMarks(Channel::me), (std::vector<DropMark>{{0, 4800}}));
    // The other channel is finished separately and still gets its 8 bytes and its tail.
    EXPECT_EQ(store->appends(RecordingChannel::them), std::vector<std::size_t>{18});
    EXPECT_TRUE(store->appends(RecordingChannel::me).empty());
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"sink: me final write failed — encoder finish failed"});
}

TEST_F(CaptureSinkTest, OnlyAFailingFinalizeThrows) {
    auto sink = makeSink({{Channel::me, fixedBytes(8)}});
    sink->ingest(chunk(Channel::me, 480));
    store->failFinalize(std::make_exception_ptr(RecordingStoreError::notFound("gone")));
    // A failed flush or side-data write is logged and finish goes on, but without a finalization
    // there is no saved recording to return, so this error reaches the caller.
    EXPECT_THROW(sink->finish(1), RecordingStoreError);
}

TEST_F(CaptureSinkTest, TheStoreIsNeverCalledWithTheSinkLockHeld) {
    auto sink = makeSink({{Channel::me, fixedBytes(100)}, {Channel::them, fixedBytes(100)}}, 1000);
    store->blockAppends();
    std::jthread meThread([&] {
        for (int i = 0; i < 10; ++i) {
            sink->ingest(chunk(Channel::me, 480));  // the tenth reaches the threshold and flushes
        }
    });
    // Waiting here makes sure the flush is inside the store before the other channel is tried;
    // otherwise the check could pass without ever meeting the case.
    store->waitForBlockedAppend();
    // The me flush is held inside the store; them still gets its chunks in.
    sink->ingest(chunk(Channel::them, 480));
    EXPECT_EQ(sink->pendingBytes(Channel::them), 100);
    // The release has to come before the join, since the thread is stuck in its append until then.
    // If the sink held its lock during the append, the ingest above would hang and this line would
    // never be reached.
    store->releaseAppends();
    meThread.join();
    EXPECT_EQ(store->appends(RecordingChannel::me), std::vector<std::size_t>{1000});
}

// Holds every encode it is asked for until released, and says when one has begun.
class EncodeGate {
  public:
    // The script keeps a pointer to the gate, so a test has to declare the gate before the sink
    // that uses it.
    ScriptedEncoder::Script script(std::size_t size) {
        return [this, size](int call, std::span<const std::uint8_t>) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            // The wait gives up the mutex, which lets waitUntilEntered and release get in. Once
            // released_ is set it stays set, so later encodes pass straight through.
            changed_.wait(lock, [&] { return released_; });
            return std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(call));
        };
    }
    bool waitUntilEntered() {
        std::unique_lock lock(mutex_);
        // Returns false when the time runs out, so a test whose encode never starts fails instead
        // of hanging. The predicate also covers an encode that began before this call.
        return changed_.wait_for(lock, ruzovired::testing::kPatience, [&] { return entered_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    // Serves both flags, so waiters of either kind may be asleep on it. Hence notify_all, and a
    // predicate in each wait.
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

TEST_F(CaptureSinkTest, AnEncodeUnderWayNeverHoldsUpTheOtherChannel) {
    EncodeGate gate;
    auto sink = makeSink({{Channel::me, gate.script(100)}, {Channel::them, fixedBytes(100)}}, 1000);
    std::jthread meThread([&] { sink->ingest(chunk(Channel::me, 480)); });
    ASSERT_TRUE(gate.waitUntilEntered());
    // Runs while the microphone's encode is held at the gate. If both channels shared a lock
    // during encoding, this call would not return.
    sink->ingest(chunk(Channel::them, 480));
    EXPECT_EQ(sink->pendingBytes(Channel::them), 100);
    // The encode has not returned, so nothing is queued for it yet; its 100 bytes are counted
    // after the release.
    EXPECT_EQ(sink->pendingBytes(Channel::me), 0);
    gate.release();
    meThread.join();
    EXPECT_EQ(sink->pendingBytes(Channel::me), 100);
}

TEST_F(CaptureSinkTest, FinishStoresAnEncodeUnderWayAheadOfTheEncoderTail) {
    EncodeGate gate;
    auto sink = makeSink({{Channel::me, gate.script(100)}}, 1000);
    std::jthread meThread([&] { sink->ingest(chunk(Channel::me, 480)); });
    ASSERT_TRUE(gate.waitUntilEntered());
    // Whether finish gets going before or after the gate opens is left to the threads, and the
    // expected result is the same both ways. The chunk was already being encoded, so it belongs to
    // the recording.
    std::jthread finishing([&] { sink->finish(1); });
    gate.release();
    meThread.join();
    finishing.join();
    // The chunk's 100 bytes and the 10-byte tail, in one append, before the finalization.
    EXPECT_EQ(store->appends(RecordingChannel::me), std::vector<std::size_t>{110});
    EXPECT_EQ(store->calls().back(), "finalize");
    EXPECT_EQ(sink->lostFrames(Channel::me), 0);
}

TEST_F(CaptureSinkTest, FinishDoesNotWaitForAWriteHeldInTheStoreAndCountsItAsDropped) {
    auto sink = makeSink({{Channel::me, fixedBytes(1000)}, {Channel::them, fixedBytes(8)}}, 1000);
    // Holds the microphone's appends alone, so that the other channel can still be stored by the
    // same finish.
    store->blockAppends(RecordingChannel::me);
    std::exception_ptr heldWriteError;
    std::jthread meThread([&] {
        try {
            sink->ingest(chunk(Channel::me, 480));  // flushes at once and is held in the store
        } catch (...) {
            // Kept for later because an exception can't leave the thread function. The test reads
            // it after the join, when the thread can no longer write it.
            heldWriteError = std::current_exception();
        }
    });
    store->waitForBlockedAppend();
    sink->ingest(chunk(Channel::them, 4800));

    sink->finish(1);
    EXPECT_EQ(store->calls().back(), "finalize");
    EXPECT_EQ(store->appends(RecordingChannel::them), std::vector<std::size_t>{18});
    // The held 1,000 bytes and the 10-byte tail behind them are dropped; the channel's timeline
    // shows them as a gap at its start.
    EXPECT_EQ(sink->droppedBytes(), 1010);
    EXPECT_EQ(sink->dropMarks(Channel::me), (std::vector<DropMark>{{0, 480}}));
    // The 480 frames of the held chunk are 0.01 s. None of the channel's audio counts as stored,
    // so the total is 0.
    EXPECT_EQ(storedPauses(Channel::me), (ChannelPauses{48000, 0, {{0, 0.01}}}));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"sink: me final write skipped — an earlier write is "
                                                       "still held in the store"});

    // A chunk arriving after the finish is only counted as lost.
    sink->ingest(chunk(Channel::me, 960));
    EXPECT_EQ(sink->lostFrames(Channel::me), 960);
    EXPECT_EQ(sink->pendingBytes(Channel::me), 0);

    // The held write is refused once released; it is not queued again nor counted twice.
    store->releaseAppends();
    meThread.join();
    EXPECT_THROW(std::rethrow_exception(heldWriteError), RecordingStoreError);
    EXPECT_TRUE(store->appends(RecordingChannel::me).empty());
    EXPECT_EQ(sink->pendingBytes(Channel::me), 0);
    EXPECT_EQ(sink->droppedBytes(), 1010);
    const auto calls = store->calls();
    // The single call is the held one. finish skipped the channel's last write instead of queueing
    // behind it.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "appendChannel me"), 1);
}

TEST(CaptureSinkRebase, FillSegmentsCloseUpOverDroppedFrames) {
    struct Case {
        std::vector<Segment> segments;
        std::vector<DropMark> marks;
        std::vector<Segment> expected;
    };
    // In turn: 120 to 180 loses its first 30 frames to the drop at 100 to 150 and the rest closes
    // up to 100; 110 to 130 lies wholly inside the drop and vanishes; segments on either side of a
    // drop meet and merge into one of 150 frames; a segment behind two drops moves by both, 500 -
    // 50 - 100 = 350; without marks nothing changes.
    const Case cases[] = {
        {{{120, 60}}, {{100, 50}}, {{100, 30}}},
        {{{110, 20}}, {{100, 50}}, {}},
        {{{0, 100}, {150, 50}}, {{100, 50}}, {{0, 150}}},
        {{{0, 10}, {500, 10}}, {{100, 50}, {300, 100}}, {{0, 10}, {350, 10}}},
        {{{0, 10}}, {}, {{0, 10}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureSink::rebased(c.segments, c.marks), c.expected);
    }
}

TEST(CaptureSinkRebase, PausePointsMoveAndEveryDropBecomesAPoint) {
    // Drops are given on the captured timeline and come out on the stored one. The first stays at
    // 100, the second moves to 300 - 50 = 250, and the pause at 500 moves by both to 350.
    const std::vector<DropMark> marks{{100, 50}, {300, 100}};
    // Each drop's length in frames is divided by the rate to give its gap in seconds, which is why
    // a rate of 0 can't produce points for drops.
    EXPECT_EQ(CaptureSink::rebased(std::vector<Point>{{500, 2.0}}, marks, 48000),
              (std::vector<Point>{{100, 50.0 / 48000}, {250, 100.0 / 48000}, {350, 2.0}}));
    // At rate 0 drops still move points but add none.
    EXPECT_EQ(CaptureSink::rebased(std::vector<Point>{{500, 2.0}}, marks, 0),
              (std::vector<Point>{{350, 2.0}}));
    // A point inside dropped audio merges into the drop's point.
    EXPECT_EQ(CaptureSink::rebased(std::vector<Point>{{120, 1.0}}, std::vector<DropMark>{{100, 48}}, 48000),
              (std::vector<Point>{{100, 1.0 + 48.0 / 48000}}));
    // Without marks the points come back as they were, neither moved nor added to.
    EXPECT_EQ(CaptureSink::rebased(std::vector<Point>{{5, 1.0}}, {}, 48000), (std::vector<Point>{{5, 1.0}}));
}

}  // namespace
}  // namespace ruzovired
