/*
 * Exercises the path from sealed channel chunks to a plain copy in the spool folder: a test
 * appends chunks, stages the channel and compares the bytes on disk with what went in. The fixture
 * supplies the store, its in-memory key and the recordings, while helpers here build ADTS audio,
 * cut it into chunks and damage sealed boxes. Failure tests pair the exact store error with a look
 * at the spool folder, because a refused staging must leave neither a new copy nor a temporary.
 * The before-publish hook lets a test act between the writing of a copy and its publication.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "SideStateTestKit.h"
#include "capture/encoding/AACEncoder.h"
#include "capture/encoding/ADTSStreamTrimmer.h"
#include "core/capture/AudioTestSupport.h"
#include "storage/ChannelFrames.h"

namespace ruzovired {
namespace {

using testing::expectStoreError;
using testing::readBytes;
using testing::readText;
using Bytes = std::vector<std::uint8_t>;

// `count` ADTS frames at 48 kHz, frame k carrying `payload` bytes of value k.
Bytes syntheticAdts(int count, std::size_t payload = 20) {
    // The payload value wraps at 256, so up to 256 frames stay distinguishable; with 200, a frame
    // wrongly kept, dropped or moved shows up in a byte comparison.
    Bytes stream;
    for (int k = 0; k < count; ++k) {
        const auto header = *AACEncoder::adtsHeader(payload, 48000);
        stream.insert(stream.end(), header.begin(), header.end());
        stream.insert(stream.end(), payload, static_cast<std::uint8_t>(k));
    }
    return stream;
}

// Real encoder output, for the test that needs a decodable stream; 1.5 seconds become 72000 mono
// float samples.
Bytes encodedSine(double seconds) {
    AACEncoder encoder(CaptureFormat{48000, 1, 32, true, true, 4, 1});
    auto stream = encoder.encode(
        testing::floatBytes(testing::sineSamples(static_cast<std::size_t>(seconds * 48000), 48000)));
    // The encoder may still hold buffered audio after encode, so the tail from finish has to be
    // appended last or the stream would end early.
    const auto tail = encoder.finish();
    stream.insert(stream.end(), tail.begin(), tail.end());
    return stream;
}

// Pieces of `size` bytes, so sealed frames and ADTS frames do not line up.
std::vector<Bytes> piecesOf(const Bytes& stream, std::size_t size) {
    std::vector<Bytes> pieces;
    // The last piece takes what is left: 12 bytes with size 5 give pieces of 5, 5 and 2. An empty
    // stream gives no pieces, and a size of zero would never advance.
    for (std::size_t at = 0; at < stream.size(); at += size) {
        const auto end = std::min(stream.size(), at + size);
        pieces.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return pieces;
}

class StagingTest : public testing::SideStateFixture {
  protected:
    // Flips a bit of the tag that ends the box of frame `index` of the "me" channel.
    void damageBox(const Uuid& id, std::size_t index) {
        auto bytes = readText(file(id, "me.aenc"));
        const auto* base = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // The box is a view into the bytes just read, which is why subtracting the base gives its
        // offset in the file. An index past the last frame throws from at.
        const auto box = ChannelFrames::frames({base, bytes.size()}).at(index);
        // A box ends with its 16-byte GCM tag, so the third byte from the end lies inside it.
        // Authentication then fails while the lengths around the box stay intact, leaving the
        // other frames reachable. Flipping the same bit twice would restore the box, so damage a
        // frame once.
        bytes[static_cast<std::size_t>(box.data() + box.size() - base) - 3] ^= 0x01;
        testing::writeText(file(id, "me.aenc"), bytes);
    }

    // Compares the whole listing, so a leftover temporary beside the expected copy fails the check
    // too.
    void expectOnlyEntryInSpool(const std::filesystem::path& expected) {
        EXPECT_EQ(testing::entriesOf(spool()), std::vector<std::filesystem::path>{expected});
    }
};

TEST_F(StagingTest, TheCopyIsThePlainChannelPrivateAndPlayable) {
    const auto audio = encodedSine(1.5);
    // Not finalized, so this also shows that a recording still open for appending can be staged.
    const auto id = recording(piecesOf(audio, 997), false);

    const auto staged = store->stageChannelForUpload(RecordingChannel::me, id);

    EXPECT_EQ(staged.url, spoolCopy(id, "me"));
    EXPECT_EQ(staged.byteCount, static_cast<std::int64_t>(audio.size()));
    EXPECT_EQ(staged.appliedMap, std::nullopt);
    EXPECT_EQ(readBytes(staged.url), audio);
    EXPECT_EQ(store->readChannel(RecordingChannel::me, id), audio);
    // The copy is decrypted audio, so the file and its folder must be closed to other users.
    EXPECT_EQ(testing::modeOf(staged.url), 0600U);
    EXPECT_EQ(testing::modeOf(spool()), 0700U);
    expectOnlyEntryInSpool(staged.url);

    const auto probed = testing::probe(staged.url);
    // Stops here when probing gave nothing, since the checks below dereference the result.
    ASSERT_TRUE(probed) << "ffprobe could not read the staged copy";
    EXPECT_EQ(probed->codecName, "aac");
    EXPECT_EQ(probed->sampleRate, 48000);
    // One packet per ADTS frame shows that joining the 997-byte chunks neither lost nor split a
    // frame.
    EXPECT_EQ(probed->packets, static_cast<long>(testing::adtsFrames(audio)->size()));
}

TEST_F(StagingTest, AMapTrimsWholeFramesExactlyAsTheTrimmerDoes) {
    // 200 frames of 1024 samples at 48 kHz last about 4.27 seconds, the total given to both maps
    // below.
    const auto audio = syntheticAdts(200);
    const auto id = recording(piecesOf(audio, 333));
    struct Case {
        const char* name;
        OffsetMap plan;
    };
    const Case cases[] = {
        {"two stretches", OffsetMap{{{0.5, 0, 1}, {3, 1, 0.5}}, 200 * 1024.0 / 48000}},
        {"keeps nothing", OffsetMap{{}, 200 * 1024.0 / 48000}},
    };
    for (const auto& c : cases) {
        // The reference gets the stream in one call, while the store holds it in 333-byte chunks
        // that cut through ADTS frames. Equal output means the chunk boundaries have no influence
        // on the trimming.
        ADTSStreamTrimmer reference(c.plan);
        const auto expected = reference.feed(audio);
        const auto expectedMap = reference.finish();

        const auto staged = store->stageChannelForUpload(RecordingChannel::me, id, c.plan);

        EXPECT_EQ(readBytes(staged.url), expected) << c.name;
        EXPECT_EQ(staged.byteCount, static_cast<std::int64_t>(expected.size())) << c.name;
        EXPECT_EQ(staged.appliedMap, expectedMap) << c.name;
        // Both cases stage the same recording, so the second copy must replace the first and not
        // sit beside it.
        expectOnlyEntryInSpool(staged.url);
    }
    // The second case kept nothing: an empty copy.
    EXPECT_EQ(std::filesystem::file_size(spoolCopy(id, "me")), 0U);
}

TEST_F(StagingTest, AudioTheTrimmerCannotParseGoesOutWholeWithoutAMap) {
    const Bytes garbage{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    auto truncated = syntheticAdts(3);
    // Stored twice in a row, this makes the third frame's declared length reach 5 bytes into the
    // header that follows, so the parser loses its place after whole frames have already been
    // read. The copy must still hold the audio from its first byte, not a trimmed beginning.
    truncated.erase(truncated.end() - 5, truncated.end());
    for (const auto& plain : {garbage, truncated}) {
        const auto id = recording({plain, plain});
        Bytes whole = plain;
        whole.insert(whole.end(), plain.begin(), plain.end());

        const auto staged = store->stageChannelForUpload(RecordingChannel::me, id, OffsetMap{{{0, 0, 1}}, 1});

        EXPECT_EQ(staged.appliedMap, std::nullopt);
        EXPECT_EQ(staged.byteCount, static_cast<std::int64_t>(whole.size()));
        EXPECT_EQ(readBytes(staged.url), whole);
    }
    // One copy for each of the two recordings.
    EXPECT_EQ(testing::entriesOf(spool()).size(), 2U);
}

// The torn length reads 0x00000100, or 256 bytes, but four follow. The string needs its explicit
// size of 8 because it starts with zero bytes, which would otherwise end it at once.
TEST_F(StagingTest, ATornLastFrameStagesAndReadsTheCompleteFramesOnly) {
    const Bytes first{1, 2, 3, 4}, second{5, 6};
    const auto id = recording({first, second});
    // A frame whose length promises more than the file holds.
    testing::writeText(file(id, "me.aenc"),
                       readText(file(id, "me.aenc")) + std::string("\x00\x00\x01\x00torn", 8));

    const Bytes expected{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(readBytes(store->stageChannelForUpload(RecordingChannel::me, id).url), expected);
    EXPECT_EQ(store->readChannel(RecordingChannel::me, id), expected);
}

TEST_F(StagingTest, ChannelsThatCannotBeStagedFailWithTheirReasonAndLeaveNoFile) {
    const auto id = recording();
    const auto other = recording();
    // The first length is zero, which does not count as a frame. Even if it were skipped, the next
    // length, 5, would have no bytes behind it.
    testing::writeText(file(other, "me.aenc"), std::string("\x00\x00\x00\x00\x00\x00\x00\x05", 8));
    const auto damaged = recording({{1, 2, 3}, {4, 5, 6}});
    // Both frames have to be damaged: with one still readable, staging would succeed with the
    // remainder.
    damageBox(damaged, 0);
    damageBox(damaged, 1);
    const auto missing = Uuid::random();
    struct Case {
        const char* name;
        Uuid id;
        RecordingChannel channel;
        RecordingStoreError expected;
    };
    const Case cases[] = {
        {"no channel file", id, RecordingChannel::them, RecordingStoreError::notFound("them.aenc")},
        {"no complete frame", other, RecordingChannel::me,
         RecordingStoreError::corruptItem("no complete record in me for " + other.string())},
        {"every frame damaged", damaged, RecordingChannel::me,
         RecordingStoreError::corruptItem("decrypt me for " + damaged.string() +
                                          ": AES-GCM authentication failure")},
        {"no recording", missing, RecordingChannel::me, RecordingStoreError::notFound(missing.string())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectStoreError([&] { store->stageChannelForUpload(c.channel, c.id); }, c.expected);
        // Reading must give the same error as staging, so callers can treat both alike.
        expectStoreError([&] { store->readChannel(c.channel, c.id); }, c.expected);
        // The listing is also empty when the folder does not exist, so this holds whether or not
        // the failed call created it.
        EXPECT_TRUE(testing::entriesOf(spool()).empty());
    }
}

TEST_F(StagingTest, AFrameThatDoesNotOpenIsPassedOverAndTheRestIsStagedAndRead) {
    struct Case {
        const char* name;
        std::vector<std::size_t> damaged;
        Bytes expected;
    };
    const Case cases[] = {
        {"the first of three", {0}, {4, 5, 6, 7, 8, 9}},
        {"the middle one", {1}, {1, 2, 3, 7, 8, 9}},
        {"the last one", {2}, {1, 2, 3, 4, 5, 6}},
        {"all but one", {0, 2}, {4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Damage stays in the file, so each case starts from a new recording.
        const auto id = recording({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
        for (const auto index : c.damaged) {
            damageBox(id, index);
        }
        EXPECT_EQ(readBytes(store->stageChannelForUpload(RecordingChannel::me, id).url), c.expected);
        EXPECT_EQ(store->readChannel(RecordingChannel::me, id), c.expected);
    }
}

TEST_F(StagingTest, StagingNeverMakesAKeyAndRefusesAnotherKeysRecording) {
    const auto id = recording();
    keys->deleteKey();
    expectStoreError([&] { store->stageChannelForUpload(RecordingChannel::me, id); },
                     RecordingStoreError::keyUnavailable("no key in memory store"));
    // A key created here could not open the existing recording and would hide the loss of the real
    // one.
    EXPECT_FALSE(keys->hasKey());

    const auto stranger = testing::keyOfByte(0x11);
    keys = std::make_shared<InMemoryRecordingKeyStore>(stranger);
    // The store was built with the earlier key store, so replacing the pointer alone would change
    // nothing for it. The new store uses the same root and therefore finds the recording.
    store = makeStore();
    // The fixture's key is untouched by the swap and is still the one that sealed the recording.
    const auto sealedWith = key.fingerprint();
    expectStoreError([&] { store->stageChannelForUpload(RecordingChannel::me, id); },
                     RecordingStoreError::keyMismatch("item " + id.string() + " sealed with " + sealedWith +
                                                      "; Keychain has " + stranger.fingerprint()));
}

TEST_F(StagingTest, AFailedRestagingLeavesTheEarlierCopyAndNoTemporary) {
    const auto id = recording({{1, 2, 3}, {4, 5}});
    const auto staged = store->stageChannelForUpload(RecordingChannel::me, id);
    // With both frames unreadable the second staging has to fail, although a good copy from the
    // first already exists.
    damageBox(id, 0);
    damageBox(id, 1);

    EXPECT_THROW(store->stageChannelForUpload(RecordingChannel::me, id), RecordingStoreError);

    EXPECT_EQ(readBytes(staged.url), (Bytes{1, 2, 3, 4, 5}));
    expectOnlyEntryInSpool(staged.url);
}

TEST_F(StagingTest, StagingAgainReplacesTheCopyInPlace) {
    // Left open so that a chunk can be appended between the two stagings.
    const auto id = recording({{1, 2, 3}}, false);
    store->stageChannelForUpload(RecordingChannel::me, id);
    store->appendChannel(RecordingChannel::me, id, Bytes{4});

    const auto staged = store->stageChannelForUpload(RecordingChannel::me, id);

    EXPECT_EQ(readBytes(staged.url), (Bytes{1, 2, 3, 4}));
    expectOnlyEntryInSpool(staged.url);
}

TEST_F(StagingTest, ARecordingDiscardedOrDeletedBeforeThePublishGetsNoCopy) {
    const std::string refused = "recording deleted while staging, or discarded";
    {
        SCOPED_TRACE("discarded before staging");
        const auto id = recording();
        store->markDiscarded(id, std::chrono::system_clock::now());
        expectStoreError([&] { store->stageChannelForUpload(RecordingChannel::me, id); },
                         RecordingStoreError::notFound(refused));
        // The folder may be created before the refusal; what matters is that no audio remains in
        // it.
        EXPECT_TRUE(std::filesystem::is_directory(spool()));
        EXPECT_TRUE(testing::entriesOf(spool()).empty());
    }
    const std::function<void(RecordingStore&, const Uuid&)> meanwhile[] = {
        [](RecordingStore& store, const Uuid& id) {
            store.markDiscarded(id, std::chrono::system_clock::now());
        },
        [](RecordingStore& store, const Uuid& id) { store.deleteItem(id); },
    };
    for (const auto& change : meanwhile) {
        const auto id = recording();
        // The change lands after staging has accepted the recording, so a check made only at the
        // start would publish a copy of something already discarded or deleted.
        store->setBeforePublish([&] { change(*store, id); });
        expectStoreError([&] { store->stageChannelForUpload(RecordingChannel::me, id); },
                         RecordingStoreError::notFound(refused));
        // The hook holds the id by reference, so it is cleared before the id goes out of scope.
        store->setBeforePublish({});
        EXPECT_TRUE(testing::entriesOf(spool()).empty());
    }
}

TEST_F(StagingTest, TheStoreStaysUsableWhileACopyIsBeingWritten) {
    const auto id = recording();
    bool setterRan = false;
    // Another operation needs the lock; staging must not hold it while writing the copy.
    store->setBeforePublish([&] {
        store->setRole(RecordingRole::elected, id);
        setterRan = true;
    });
    store->stageChannelForUpload(RecordingChannel::me, id);
    // Shows that the hook was called and that setRole returned instead of throwing.
    EXPECT_TRUE(setterRan);
    EXPECT_EQ(store->item(id).role, RecordingRole::elected);
}

TEST_F(StagingTest, DiscardingAndSweepingRemoveCopiesAndNeverFail) {
    const auto id = recording();
    store->discardStaged(RecordingChannel::them, id);  // never staged, no spool folder yet
    store->sweepSpool();                               // no spool folder

    const auto staged = store->stageChannelForUpload(RecordingChannel::me, id);
    store->discardStaged(RecordingChannel::me, id);
    EXPECT_FALSE(std::filesystem::exists(staged.url));

    store->stageChannelForUpload(RecordingChannel::me, id);
    // The sweep must go by location, not by name: a leftover with a suffixed name, a nested folder
    // and a dot file all have to go along with the staged copy.
    testing::writeText(spool() / (staged.url.filename().string() + "." + Uuid::random().string()), "left");
    std::filesystem::create_directories(spool() / "stray" / "deeper");
    testing::writeText(spool() / ".hidden", "x");
    store->sweepSpool();
    EXPECT_TRUE(std::filesystem::is_directory(spool()));
    EXPECT_TRUE(testing::entriesOf(spool()).empty());
}

TEST_F(StagingTest, ASenderHoldingACopyOpenKeepsReadingItAfterTheSweep) {
    const auto id = recording({{9, 8, 7}});
    const auto staged = store->stageChannelForUpload(RecordingChannel::me, id);
    const int fd = ::open(staged.url.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    // On POSIX, removing a name leaves the data readable through descriptors already open.
    // Emptying the file before removing it would break this.
    store->sweepSpool();

    Bytes read(3);
    EXPECT_EQ(::pread(fd, read.data(), read.size(), 0), 3);
    EXPECT_EQ(read, (Bytes{9, 8, 7}));
    ::close(fd);
    EXPECT_FALSE(std::filesystem::exists(staged.url));
}

TEST_F(StagingTest, ACopyThatWillNotGoStopsTheDeletionBeforeTheOtherChannel) {
    const auto id = recording({{1}}, false);
    store->appendChannel(RecordingChannel::them, id, Bytes{2});
    const auto me = store->stageChannelForUpload(RecordingChannel::me, id).url;
    const auto them = store->stageChannelForUpload(RecordingChannel::them, id).url;
    // Something in the copy's place that unlink cannot remove, whoever runs the test.
    std::filesystem::remove(me);
    // A directory at the copy's path makes unlink fail even for root, and the file inside keeps it
    // from being removed as an empty directory.
    std::filesystem::create_directory(me);
    testing::writeText(me / "inside", "x");

    expectStoreError([&] { store->deleteItem(id); },
                     RecordingStoreError::io("could not remove the decrypted copy of me for " + id.string() +
                                             " — the recording was NOT deleted"));
    // The copy of "me" is tried first, so its failure must leave the other copy and the recording
    // itself as they were. Otherwise a decrypted copy could outlive the recording it came from.
    EXPECT_TRUE(std::filesystem::exists(them));
    EXPECT_TRUE(std::filesystem::exists(file(id, "meta.json")));
}

TEST_F(StagingTest, StagingsAndSettersOnOtherThreadsAllGetThroughAndTheCopiesStayWhole) {
    const auto id = recording({{1, 2, 3}, {4, 5}}, false);
    store->appendChannel(RecordingChannel::them, id, Bytes{6, 7});
    store->finalize(id, 1);
    {
        // The threads join when this vector is destroyed at the end of the block, so the checks
        // below see finished work. An exception leaving a worker would end the whole test process.
        std::vector<std::jthread> workers;
        // Two workers share the "me" channel and so compete for one destination path. Each
        // captures its channel by value, because the loop variable changes while they run.
        for (auto channel : {RecordingChannel::me, RecordingChannel::me, RecordingChannel::them}) {
            workers.emplace_back([&, channel] {
                for (int round = 0; round < 5; ++round) {
                    store->stageChannelForUpload(channel, id);
                }
            });
        }
        workers.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                // One thread makes these calls in order with attempts 0 to 4, so the value left at
                // the end is 4 however the stagings interleave.
                store->setReportState(AvailabilityReportState{std::nullopt, round, std::nullopt}, id);
            }
        });
    }
    EXPECT_EQ(readBytes(spoolCopy(id, "me")), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(readBytes(spoolCopy(id, "them")), (Bytes{6, 7}));
    // Fifteen stagings end in two files, one per channel, with no temporary left over.
    EXPECT_EQ(testing::entriesOf(spool()).size(), 2U);
    EXPECT_EQ(store->item(id).report->attempts, 4);
}

}  // namespace
}  // namespace ruzovired
