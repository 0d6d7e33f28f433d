/*
 * Exercises the recording store against actual files: the bytes it writes, the record it keeps
 * beside them, and its behaviour when a write, a key or a folder is not as it should be. Typically
 * a test begins a recording, writes through the store, and compares the files and the record text
 * with values worked out by hand. Failures come from overrides for the frame write, the record
 * write and the cut back, or from files edited directly under the root. Tests of a refusal usually
 * also check that files and record kept their earlier content.
 */
#include "storage/RecordingStore.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <system_error>

#include <nlohmann/json.hpp>

#include "StoreTestKit.h"
#include "common/LogCapture.h"
#include "storage/RecordingStoreError.h"
#include "storage/WriteFailure.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::bytesOf;
using testing::expectStoreError;
using testing::LogCapture;
using testing::readText;
using Chunks = std::vector<std::vector<std::uint8_t>>;

// Works out a key's fingerprint apart from the store: the first 8 bytes of its SHA-256 digest as
// 16 lower-case hex digits. The "%02x" keeps leading zeros, so bytes 0x0a 0xff become "0aff".
std::string sha256Start(const SymmetricKeyData& key) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(key.bytes().data(), key.bytes().size(), digest);
    std::string hex;
    for (int i = 0; i < 8; ++i) {
        // Room for two digits and the terminating zero that snprintf writes.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

// Bytes count up from the seed and wrap after 255, so chunk(3, 7) is 7, 8, 9. Different seeds let
// a test tell which chunk it got back.
std::vector<std::uint8_t> chunk(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), seed);
    return bytes;
}

// Captures the system log for one test.
class RecordingStoreTest : public ::testing::Test, protected testing::StoreFixture {
  protected:
    // The meeting id is the same for every recording begun here, so tests tell recordings apart by
    // the returned id alone.
    Uuid begun(std::optional<std::string> title = std::nullopt) {
        return store->begin("evt-1", std::move(title)).id;
    }
};

TEST_F(RecordingStoreTest, ChannelFilesAreFramesOfBoxesAnyReaderOfTheLayoutCanOpen) {
    const auto id = begun();
    const std::size_t sizes[] = {1, 100, 16384, 7};
    std::size_t expected = 0;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        store->appendChannel(RecordingChannel::me, id, chunk(sizes[i], static_cast<std::uint8_t>(i)));
        // A frame takes 32 bytes more than its plaintext, so the four chunks add up to 33 + 132 +
        // 16416 + 39 = 16620 bytes.
        expected += 4 + 28 + sizes[i];
    }
    store->appendChannel(RecordingChannel::them, id, chunk(50, 9));
    const auto me = readText(file(id, "me.aenc"));
    ASSERT_EQ(me.size(), expected);
    const auto boxes = testing::splitFramesByHand(me);
    ASSERT_EQ(boxes.size(), std::size(sizes));
    // The additional data is spelled out by hand, so a changed layout fails here even if the
    // sealing and opening code change together. Its length is 13 for the prefix, 36 for the id and
    // 3 for the channel, which makes 52.
    const std::string aad = "RUZOVIRED-AE1" + id.string() + "|me";
    ASSERT_EQ(aad.size(), 52U);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(testing::openWithRawEvp(boxes[i], key.bytes(), aad),
                  chunk(sizes[i], static_cast<std::uint8_t>(i)));
    }
    EXPECT_EQ(testing::openAllFrames(file(id, "them.aenc"), key, id, "them"), Chunks{chunk(50, 9)});
    const auto item = store->item(id);
    EXPECT_EQ(item.meEncryptedBytes, static_cast<std::int64_t>(expected));
    // The other channel has its own count of 82 bytes, untouched by the four appends before it.
    EXPECT_EQ(item.themEncryptedBytes, 4 + 28 + 50);
}

TEST_F(RecordingStoreTest, BeginWritesTheFirstRecordWithPrivateModes) {
    const auto item = store->begin("evt-1", std::nullopt);
    // Comparing the whole text pins the order of the keys as well, and shows that unset fields
    // such as the title and the fingerprint are left out instead of being written as null.
    EXPECT_EQ(meta(item.id),
              R"({"id":")" + item.id.string() +
                  R"(","meetingExternalId":"evt-1","createdAt":"2025-03-14T09:26:53Z","durationSeconds":0,)"
                  R"("codec":"aac-lc-speech","meEncryptedBytes":0,"themEncryptedBytes":0,)"
                  R"("transcriptEncryptedBytes":0,"isFinalized":false,"ingestSucceeded":false})");
    // Only the owner may enter the folders or read the record, whatever the umask of the process
    // would otherwise allow.
    EXPECT_EQ(testing::modeOf(root), 0700U);
    EXPECT_EQ(testing::modeOf(folder(item.id)), 0700U);
    EXPECT_EQ(testing::modeOf(file(item.id, "meta.json")), 0600U);
    // Audio files appear with the first write to a channel, not when the recording begins.
    EXPECT_FALSE(std::filesystem::exists(file(item.id, "me.aenc")));

    const auto titled = store->begin("", "a/b");
    // The slash is escaped in the stored text and must come back plain when the record is read.
    EXPECT_NE(meta(titled.id).find(R"("meetingTitle":"a\/b")"), std::string::npos);
    EXPECT_EQ(store->item(titled.id).meetingTitle, "a/b");
}

TEST_F(RecordingStoreTest, ListsNewestFirst) {
    const auto first = begun();
    const auto second = begun();
    EXPECT_NE(first, second);
    const auto listed = store->list();
    ASSERT_EQ(listed.items.size(), 2U);
    EXPECT_EQ(listed.items[0].id, second);
    EXPECT_EQ(listed.items[1].id, first);
    EXPECT_TRUE(listed.corruptItemIds.empty());
    // With a readable root both listings agree. They differ when the root cannot be read, which a
    // later test covers.
    EXPECT_EQ(store->listReadable(), listed);
}

TEST_F(RecordingStoreTest, CaptureWritesRefuseMissingFinalizedAndEmpty) {
    const auto missing = Uuid::random();
    const auto finalized = begun();
    // Finalizing needs audio in at least one channel, so this append has to come first.
    store->appendChannel(RecordingChannel::them, finalized, chunk(10, 0));
    store->finalize(finalized, 3);
    const auto open = begun();

    struct Case {
        const char* name;
        std::function<void(const Uuid&)> write;
    };
    // One table drives every capture write through the same two refusals, so a new kind of write
    // needs just one more row here.
    const Case writes[] = {
        {"append", [&](const Uuid& id) { store->appendChannel(RecordingChannel::me, id, chunk(5, 1)); }},
        {"replace", [&](const Uuid& id) { store->writeChannel(RecordingChannel::me, id, chunk(5, 1)); }},
        {"envelope",
         [&](const Uuid& id) {
             store->writeEnvelope({0.05, {0.5F}}, RecordingChannel::me, id);
         }},
        {"fill",
         [&](const Uuid& id) {
             store->writeMeFill({48000, 1, {}}, id);
         }},
        {"pauses",
         [&](const Uuid& id) {
             store->writePauses({48000, 1, {}}, RecordingChannel::them, id);
         }},
    };
    const auto finalizedMeta = meta(finalized);
    for (const auto& c : writes) {
        // Adds the name of the row to any failure inside the loop, which would otherwise not say
        // which write went wrong.
        SCOPED_TRACE(c.name);
        expectStoreError([&] { c.write(missing); }, RecordingStoreError::notFound(missing.string()));
        expectStoreError([&] { c.write(finalized); },
                         RecordingStoreError::alreadyFinalized(finalized.string()));
    }
    // Five refused writes must leave the finalized record identical to the byte.
    EXPECT_EQ(meta(finalized), finalizedMeta);
    // A write to an unknown id must not bring its folder into being.
    EXPECT_FALSE(std::filesystem::exists(folder(missing)));
    expectStoreError([&] { store->finalize(missing, 1); }, RecordingStoreError::notFound(missing.string()));

    // Mode 0 appends and mode 1 replaces. Both refuse empty audio with the same message, which
    // names writeChannel in either case.
    for (auto mode : {0, 1}) {
        expectStoreError(
            [&] {
                mode == 0 ? store->appendChannel(RecordingChannel::me, open, {})
                          : store->writeChannel(RecordingChannel::me, open, {});
            },
            RecordingStoreError::emptyRecording("writeChannel refused empty plaintext for " + open.string()));
    }
    // The refusal has to come before the file is created, or an empty channel file would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(file(open, "me.aenc")));
}

TEST_F(RecordingStoreTest, TheFirstSealedWriteStampsTheKeyFingerprint) {
    const auto byAppend = begun();
    EXPECT_FALSE(store->item(byAppend).keyFingerprint);
    store->appendChannel(RecordingChannel::me, byAppend, chunk(3, 0));
    EXPECT_EQ(store->item(byAppend).keyFingerprint, sha256Start(key));

    const auto byEnvelope = begun();
    // An envelope is sealed with the key too, so it stamps the fingerprint even when there is no
    // audio yet and no peaks in it.
    store->writeEnvelope({0.1, {}}, RecordingChannel::them, byEnvelope);
    EXPECT_EQ(store->item(byEnvelope).keyFingerprint, sha256Start(key));

    // An empty fingerprint counts as none.
    const auto empty = begun();
    auto text = meta(empty);
    // The record ends with its closing brace, so inserting at size - 1 puts the new field inside
    // the object. Later tests use the same trick.
    text.insert(text.size() - 1, R"(,"keyFingerprint":"")");
    testing::writeText(file(empty, "meta.json"), text);
    store->appendChannel(RecordingChannel::me, empty, chunk(3, 0));
    EXPECT_EQ(store->item(empty).keyFingerprint, sha256Start(key));
}

TEST_F(RecordingStoreTest, SealingUnderAReplacedKeyIsRefusedAndChangesNothing) {
    const auto id = begun();
    store->appendChannel(RecordingChannel::me, id, chunk(10, 0));
    store->appendChannel(RecordingChannel::them, id, chunk(10, 1));
    store->writeEnvelope({0.05, {0.25F}}, RecordingChannel::me, id);
    // Keeps the three sealed files and the record as they are now, for the comparison after the
    // refused writes.
    const auto before = std::vector{readText(file(id, "me.aenc")), readText(file(id, "them.aenc")),
                                    readText(file(id, "me.env.aenc")), meta(id)};
    const auto oldPrint = key.fingerprint();
    // Swaps the key underneath a living store, which must notice the change on its next write
    // instead of relying on the key it used before.
    keys->deleteKey();
    const auto newPrint = keys->loadOrCreateKey().fingerprint();
    const auto expected = RecordingStoreError::keyMismatch("item " + id.string() + " sealed with " +
                                                           oldPrint + "; Keychain has " + newPrint);
    // Appending under the new key would leave one file whose frames need two different keys, so
    // the store refuses although the write itself could succeed.
    expectStoreError([&] { store->appendChannel(RecordingChannel::me, id, chunk(4, 0)); }, expected);
    // Even replacing the file whole is refused, because the record's one fingerprint stands for
    // the other channel and the envelopes as well.
    expectStoreError([&] { store->writeChannel(RecordingChannel::them, id, chunk(4, 0)); }, expected);
    expectStoreError([&] { store->writeEnvelope({0.05, {}}, RecordingChannel::me, id); }, expected);
    EXPECT_EQ(before, (std::vector{readText(file(id, "me.aenc")), readText(file(id, "them.aenc")),
                                   readText(file(id, "me.env.aenc")), meta(id)}));
}

TEST_F(RecordingStoreTest, RejectKeyMismatchPassesAnAbsentOrEmptyFingerprint) {
    RecordingItem item{.id = Uuid::random()};
    // A recording that nothing was sealed for has no fingerprint yet. Treating that as a mismatch
    // would refuse its very first write.
    EXPECT_NO_THROW(RecordingStore::rejectKeyMismatch(item, key));
    item.keyFingerprint = "";
    EXPECT_NO_THROW(RecordingStore::rejectKeyMismatch(item, key));
    item.keyFingerprint = key.fingerprint();
    EXPECT_NO_THROW(RecordingStore::rejectKeyMismatch(item, key));
    item.keyFingerprint = "0000000000000000";
    EXPECT_THROW(RecordingStore::rejectKeyMismatch(item, key), RecordingStoreError);
}

TEST_F(RecordingStoreTest, EnvelopesAreSealedJsonReplacedWhole) {
    const auto id = begun();
    store->writeEnvelope({0.05, {0.5F, 0.25F}}, RecordingChannel::me, id);
    // The second envelope differs in window and in peaks, so anything left over from the first
    // would show in the text below.
    store->writeEnvelope({0.1, {1.0F}}, RecordingChannel::me, id);
    const auto box = readText(file(id, "me.env.aenc"));
    const auto plain = RecordingCrypto::open(bytesOf(box), key, id, "me.env");
    // Peaks are stored as base64 of little-endian 32-bit floats: 1.0 is the bytes 00 00 80 3F,
    // which encode to "AACAPw==".
    EXPECT_EQ(std::string(plain.begin(), plain.end()), R"({"windowDuration":0.1,"peaksData":"AACAPw=="})");
    // The label is part of what the seal covers, so one side's envelope cannot be opened as the
    // other's.
    EXPECT_THROW(RecordingCrypto::open(bytesOf(box), key, id, "them.env"), std::exception);
    EXPECT_EQ(testing::modeOf(file(id, "me.env.aenc")), 0600U);
    EXPECT_FALSE(std::filesystem::exists(file(id, "them.env.aenc")));
}

TEST_F(RecordingStoreTest, KeepsTheLatestFillAndPausesOfEachChannel) {
    const auto id = begun();
    store->writeMeFill({48000, 10, {{0, 5}}}, id);
    // Replaces the earlier fill whole: its entry {0, 5} must not survive beside {1, 2}.
    store->writeMeFill({48000, 20, {{1, 2}}}, id);
    store->writePauses({48000, 30, {{3, 1.5}}}, RecordingChannel::me, id);
    // Each channel keeps its own pauses, so this write must leave those of the first channel
    // alone.
    store->writePauses({44100, 40, {}}, RecordingChannel::them, id);
    const auto item = store->item(id);
    EXPECT_EQ(item.meFill, (ChannelFill{48000, 20, {{1, 2}}}));
    EXPECT_EQ(item.mePauses, (ChannelPauses{48000, 30, {{3, 1.5}}}));
    EXPECT_EQ(item.themPauses, (ChannelPauses{44100, 40, {}}));
}

TEST_F(RecordingStoreTest, WriteChannelReplacesTheFileWithOneFrame) {
    const auto id = begun();
    store->appendChannel(RecordingChannel::me, id, chunk(10, 0));
    store->appendChannel(RecordingChannel::me, id, chunk(10, 1));
    store->writeChannel(RecordingChannel::me, id, chunk(3, 7));
    EXPECT_EQ(testing::openAllFrames(file(id, "me.aenc"), key, id, "me"), Chunks{chunk(3, 7)});
    // The count falls from 2 * 42 = 84 to 35, so replacing sets the size instead of adding to it.
    EXPECT_EQ(store->item(id).meEncryptedBytes, 4 + 28 + 3);
    EXPECT_EQ(testing::modeOf(file(id, "me.aenc")), 0600U);
}

TEST_F(RecordingStoreTest, FinalizeMintsUploadIdsOnceForTheChannelsWithAudio) {
    const auto id = begun();
    store->appendChannel(RecordingChannel::them, id, chunk(10, 0));
    const auto uploadId = store->finalize(id, 42);
    // Taken before the second finalize, to show later that the repeat wrote nothing new.
    const auto written = meta(id);
    auto item = store->item(id);
    EXPECT_TRUE(item.isFinalized);
    EXPECT_EQ(item.uploadId, uploadId);
    EXPECT_EQ(item.durationSeconds, 42);
    EXPECT_TRUE(item.finalizedAt);
    ASSERT_TRUE(item.upload);
    EXPECT_EQ(item.upload->phase, UploadPhase::pending);
    EXPECT_EQ(item.upload->attempt, 0);
    // This channel has no audio, so it gets no upload entry at all, not one with zero bytes.
    EXPECT_FALSE(item.upload->me);
    ASSERT_TRUE(item.upload->them);
    // The channel's upload id is minted separately from the id of the recording.
    EXPECT_NE(item.upload->them->uploadId, uploadId);
    EXPECT_EQ(item.upload->them->bytesUploaded, 0);
    EXPECT_FALSE(item.upload->them->isFinalized);
    EXPECT_EQ(written.find("healAttempts"), std::string::npos);
    EXPECT_EQ(written.find("objectKey"), std::string::npos);

    // A repeated call returns the first id and ignores the new duration, so a caller may finalize
    // again without changing an upload that already carries that id.
    EXPECT_EQ(store->finalize(id, 99), uploadId);
    EXPECT_EQ(meta(id), written);
}

TEST_F(RecordingStoreTest, FinalizeRefusesARecordingWithoutAudio) {
    const auto id = begun();
    const auto before = meta(id);
    expectStoreError([&] { store->finalize(id, 5); }, RecordingStoreError::emptyRecording(id.string()));
    EXPECT_EQ(meta(id), before);
}

TEST_F(RecordingStoreTest, AFailedFrameWriteLeavesTheFileAndTheRecordAsTheyWere) {
    const auto id = begun();
    store->appendChannel(RecordingChannel::me, id, chunk(20, 0));
    const auto fileBefore = readText(file(id, "me.aenc"));
    const auto metaBefore = meta(id);
    // The disk fills up halfway through the frame.
    store->setFrameWriteOverride([](int fd, std::uint64_t offset, std::span<const std::uint8_t> frame) {
        ASSERT_EQ(::pwrite(fd, frame.data(), frame.size() / 2, static_cast<off_t>(offset)),
                  static_cast<ssize_t>(frame.size() / 2));
        throw std::system_error(ENOSPC, std::generic_category(), "write");
    });
    try {
        store->appendChannel(RecordingChannel::me, id, chunk(30, 1));
        ADD_FAILURE() << "the append succeeded";
    } catch (const std::system_error& error) {
        // The error that reaches the caller must still be recognisable as a full disk after the
        // store has cleaned up.
        EXPECT_TRUE(WriteFailure::isDiskFull(error));
    }
    // The half frame has to be cut off again, back to the 52 bytes of the first append, or later
    // frames would follow a torn one.
    EXPECT_EQ(readText(file(id, "me.aenc")), fileBefore);
    EXPECT_EQ(meta(id), metaBefore);
}

TEST_F(RecordingStoreTest, AFailedRecordWriteAfterAGoodAppendStillSucceeds) {
    LogCapture log;
    const auto id = begun();
    store->appendChannel(RecordingChannel::me, id, chunk(10, 0));
    const auto metaBefore = meta(id);
    store->setMetaWriteOverride(
        [](std::string_view, const std::filesystem::path& path) { throw FileError(ENOSPC, "write", path); });
    // This append must not throw: its frame is already in the file, and a caller that tried again
    // would store the same audio twice.
    store->appendChannel(RecordingChannel::me, id, chunk(10, 1));
    EXPECT_EQ(meta(id), metaBefore);
    // The record still counts only the first frame, 10 + 32 = 42 bytes, while the file already
    // holds two.
    EXPECT_EQ(store->item(id).meEncryptedBytes, 42);
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "store: frame appended but meta not written (disk full: true)"),
              messages.end());

    // The other writes report the failure.
    EXPECT_THROW(store->writeChannel(RecordingChannel::them, id, chunk(1, 0)), FileError);
    EXPECT_THROW(store->writeMeFill({1, 1, {}}, id), FileError);

    // A null override brings the ordinary record write back.
    store->setMetaWriteOverride(nullptr);
    // Finalizing puts the stale counts right: 84 bytes for two frames in one channel, and 33 for
    // the single byte in the other.
    store->finalize(id, 2);
    const auto item = store->item(id);
    EXPECT_EQ(item.meEncryptedBytes, 84);
    EXPECT_EQ(item.themEncryptedBytes, 4 + 28 + 1);
    EXPECT_EQ(testing::openAllFrames(file(id, "me.aenc"), key, id, "me").size(), 2U);
}

TEST_F(RecordingStoreTest, AfterAFailedCutBackNothingIsAppendedBehindTheTornFrame) {
    LogCapture log;
    const auto id = begun();
    store->appendChannel(RecordingChannel::me, id, chunk(20, 0));
    const auto wholeFrames = readText(file(id, "me.aenc"));
    // Seven bytes of the frame land in the file before the write reports its failure.
    store->setFrameWriteOverride([](int fd, std::uint64_t offset, std::span<const std::uint8_t> frame) {
        (void)::pwrite(fd, frame.data(), 7, static_cast<off_t>(offset));
        throw FileError(EIO, "write", "me.aenc");
    });
    bool cutWorks = false;
    // The flag is captured by reference, so the test can let the cut succeed later without
    // installing another override.
    store->setCutBackOverride([&](int fd, std::uint64_t length) {
        if (!cutWorks) {
            throw FileError(EIO, "ftruncate", "me.aenc");
        }
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    });
    EXPECT_THROW(store->appendChannel(RecordingChannel::me, id, chunk(30, 1)), FileError);
    const auto torn = readText(file(id, "me.aenc"));
    // The file keeps its 52 good bytes plus the 7 stray ones, since the cut back failed as well.
    EXPECT_EQ(torn.size(), wholeFrames.size() + 7);
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "store: a failed append could not be cut back"),
              messages.end());

    // The writes work again, the cut does not: nothing may land behind the torn frame.
    store->setFrameWriteOverride(nullptr);
    try {
        store->appendChannel(RecordingChannel::me, id, chunk(30, 2));
        ADD_FAILURE() << "appended behind a torn frame";
    } catch (const FileError& error) {
        // The caller gets the error of the original write, although what fails this time is the
        // cut.
        EXPECT_EQ(error.errorNumber(), EIO);
        EXPECT_EQ(error.operation(), "write");
    }
    EXPECT_EQ(readText(file(id, "me.aenc")), torn);
    // Other recordings and the other channel are not held up.
    store->appendChannel(RecordingChannel::them, id, chunk(5, 0));

    cutWorks = true;
    // The pending cut to 52 bytes is made first and the new frame follows. Without it the frame
    // would sit behind 7 stray bytes, and a reader walking frame by frame would lose its place.
    store->appendChannel(RecordingChannel::me, id, chunk(30, 3));
    EXPECT_EQ(testing::openAllFrames(file(id, "me.aenc"), key, id, "me"),
              (Chunks{chunk(20, 0), chunk(30, 3)}));
    // Both frames are counted, 52 + 62 = 114 bytes, and nothing from the two failed attempts.
    EXPECT_EQ(store->item(id).meEncryptedBytes,
              static_cast<std::int64_t>(readText(file(id, "me.aenc")).size()));
}

TEST_F(RecordingStoreTest, AFailedCutBackIsHonouredByEveryStoreOfTheProcess) {
    const auto id = begun();
    store->appendChannel(RecordingChannel::me, id, chunk(20, 0));
    store->setFrameWriteOverride([](int fd, std::uint64_t offset, std::span<const std::uint8_t> frame) {
        (void)::pwrite(fd, frame.data(), 3, static_cast<off_t>(offset));
        throw FileError(ENOSPC, "write", "me.aenc");
    });
    // This override belongs to the first store object alone, which therefore cannot clean up the 3
    // stray bytes it is about to leave.
    store->setCutBackOverride([](int, std::uint64_t) { throw FileError(EIO, "ftruncate", "me.aenc"); });
    EXPECT_THROW(store->appendChannel(RecordingChannel::me, id, chunk(9, 1)), FileError);

    // A second store (the library's) cuts with the real call and then appends.
    auto other = makeStore();
    other->appendChannel(RecordingChannel::me, id, chunk(9, 2));
    // Both frames open, so the second store removed the stray bytes before it appended, though it
    // was not the one that wrote them.
    EXPECT_EQ(testing::openAllFrames(file(id, "me.aenc"), key, id, "me"),
              (Chunks{chunk(20, 0), chunk(9, 2)}));
}

TEST_F(RecordingStoreTest, ListingPassesOverWhatIsNotARecordingAndReportsWhatCannotBeRead) {
    const auto good = begun();
    const auto invalid = Uuid::random();
    const auto directoryMeta = Uuid::random();
    const auto noMeta = Uuid::random();
    // A folder whose name is no recording id is passed over, even when it holds a meta.json.
    std::filesystem::create_directories(root / "notes");
    std::filesystem::create_directories(root / ".spool");
    testing::writeText(root / "notes" / "meta.json", "{}");
    // A folder with a proper id but no record inside is neither listed nor reported as corrupt.
    std::filesystem::create_directories(folder(noMeta));
    std::filesystem::create_directories(folder(invalid));
    testing::writeText(file(invalid, "meta.json"), "{not json");
    // Here the record's name is taken by a folder, so it exists but cannot be read as a file.
    std::filesystem::create_directories(file(directoryMeta, "meta.json"));
    testing::writeText(root / Uuid::random().string(), "a file named like a recording");

    LogCapture log;
    for (auto result : {store->list(), store->listReadable()}) {
        ASSERT_EQ(result.items.size(), 1U);
        EXPECT_EQ(result.items[0].id, good);
        // The order of the corrupt ids is not promised, so both sides are sorted before they are
        // compared.
        std::sort(result.corruptItemIds.begin(), result.corruptItemIds.end());
        auto expected = std::vector{invalid, directoryMeta};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(result.corruptItemIds, expected);
    }
    EXPECT_FALSE(log.messages().empty());
    // Three cases stay distinct for a single item: unreadable JSON is corrupt, a failed read keeps
    // its file error, and an absent record is not found.
    expectStoreError([&] { store->item(invalid); }, RecordingStoreError::corruptItem(invalid.string()));
    EXPECT_THROW(store->item(directoryMeta), FileError);
    expectStoreError([&] { store->item(noMeta); }, RecordingStoreError::notFound(noMeta.string()));
    // Listing or reading a broken record must leave it on disk.
    EXPECT_TRUE(std::filesystem::exists(file(invalid, "meta.json")));
}

TEST_F(RecordingStoreTest, ARecordThatBreaksTheReadingRulesIsListedAsCorruptAndKept) {
    // Each fragment is laid over a valid record, so exactly one field is wrong at a time. The role
    // is spelled "stand-down" in the file, hence "standDown" is refused, and 9223372036854775808
    // is one more than a signed 64-bit integer can hold.
    const char* const breaks[] = {
        R"("role":"standDown")",
        R"("role":"recorder")",
        R"("durationSeconds":12.5)",
        R"("durationSeconds":"12")",
        R"("recoveryDroppedChannels":["x"])",
        R"("upload":{"phase":"stand-down","attempt":0})",
        R"("createdAt":null)",
        R"("meEncryptedBytes":9223372036854775808)",
        R"("report":{"attempts":0,"parkedQuietAt":"1012-03-14T09:26:53Z"})",
        R"("createdAt":"2300-01-01T00:00:00Z")",
        "",  // no createdAt at all
    };
    std::vector<Uuid> corrupt;
    for (const char* fragment : breaks) {
        const auto id = begun();
        auto json = nlohmann::json::parse(meta(id));
        // The last entry takes createdAt away instead of replacing it, as a merge cannot remove a
        // key.
        if (*fragment == '\0') {
            json.erase("createdAt");
        } else {
            json.update(nlohmann::json::parse(std::string("{") + fragment + "}"));
        }
        testing::writeText(file(id, "meta.json"), json.dump());
        corrupt.push_back(id);
    }
    const auto fine = begun();
    auto fineText = meta(fine);
    // The counterpart to the broken records: a null title counts as no title, whereas a null
    // createdAt above makes the record corrupt.
    fineText.insert(fineText.size() - 1, R"(,"role":"stand-down","meetingTitle":null)");
    testing::writeText(file(fine, "meta.json"), fineText);
    const auto listed = store->list();
    ASSERT_EQ(listed.items.size(), 1U);
    EXPECT_EQ(listed.items[0].role, RecordingRole::standDown);
    auto reported = listed.corruptItemIds;
    std::sort(reported.begin(), reported.end());
    std::sort(corrupt.begin(), corrupt.end());
    EXPECT_EQ(reported, corrupt);
    for (const auto& id : corrupt) {
        EXPECT_TRUE(std::filesystem::exists(file(id, "meta.json")));
    }
}

TEST_F(RecordingStoreTest, ARecordInAnotherRecordingsFolderIsCorruptThereAndNeverWrittenThrough) {
    const auto a = begun();
    const auto b = begun();
    store->appendChannel(RecordingChannel::them, b, chunk(10, 0));
    const auto aMeta = meta(a);
    // The folder of b now holds a well-formed record that names a, so only comparing the id with
    // the folder name can reveal it.
    testing::writeText(file(b, "meta.json"), aMeta);

    const auto listed = store->list();
    ASSERT_EQ(listed.items.size(), 1U);
    EXPECT_EQ(listed.items[0].id, a);
    EXPECT_EQ(listed.corruptItemIds, std::vector{b});
    const auto corruptB = RecordingStoreError::corruptItem(b.string());
    expectStoreError([&] { store->item(b); }, corruptB);
    // If the store went by the id inside the record, this write could land in the folder of a or
    // overwrite its record.
    expectStoreError([&] { store->appendChannel(RecordingChannel::me, b, chunk(5, 1)); }, corruptB);
    expectStoreError([&] { store->finalize(b, 3); }, corruptB);

    EXPECT_EQ(meta(a), aMeta);
    // The misplaced record is left as found, not repaired or replaced.
    EXPECT_EQ(meta(b), aMeta);
    EXPECT_FALSE(std::filesystem::exists(file(a, "me.aenc")));
    EXPECT_FALSE(std::filesystem::exists(file(b, "me.aenc")));
    // The audio of b stays too, since a wrong record says nothing about the sealed file next to
    // it.
    EXPECT_TRUE(std::filesystem::exists(file(b, "them.aenc")));
    EXPECT_EQ(store->item(a).meEncryptedBytes, 0);
}

TEST_F(RecordingStoreTest, UnknownKeysAreGoneAfterTheNextWrite) {
    const auto id = begun();
    auto text = meta(id);
    text.insert(text.size() - 1, R"(,"futureField":1)");
    testing::writeText(file(id, "meta.json"), text);
    // The record is written anew from the fields the store knows, so a write of something
    // unrelated is enough to drop the unknown one.
    store->writeMeFill({1, 1, {}}, id);
    EXPECT_EQ(meta(id).find("futureField"), std::string::npos);
}

TEST_F(RecordingStoreTest, AnUnreadableRootListsEmptyUnlessTheListingMustRead) {
    begun();
    std::filesystem::remove_all(root);
    // A plain file now stands where the root folder was, so opening it as a folder fails.
    testing::writeText(root, "not a folder");
    EXPECT_EQ(store->list(), RecordingStore::ListResult{});
    // Unlike list, this call must not pass a failed read off as an empty library, because its
    // caller could act on the belief that there are no recordings.
    expectStoreError([&] { store->listReadable(); },
                     RecordingStoreError::io("the recordings folder could not be read"));
}

TEST_F(RecordingStoreTest, TranscriptBytesAlwaysComeFromTheDisk) {
    const auto id = begun();
    auto text = meta(id);
    // 28 is the length of the text being searched for, so exactly the key and its zero are
    // replaced.
    text.replace(text.find(R"("transcriptEncryptedBytes":0)"), 28, R"("transcriptEncryptedBytes":77)");
    testing::writeText(file(id, "meta.json"), text);
    // The record claims 77 bytes but there is no transcript file, and the file decides.
    EXPECT_EQ(store->item(id).transcriptEncryptedBytes, 0);
    testing::writeText(file(id, "transcript.aenc"), "12345");
    // The count is the plain file size. The five characters are no sealed box, so the transcript
    // is not opened to measure it.
    EXPECT_EQ(store->item(id).transcriptEncryptedBytes, 5);
    EXPECT_EQ(store->list().items.at(0).transcriptEncryptedBytes, 5);
}

TEST_F(RecordingStoreTest, DeleteRemovesTheStagedCopiesThenTheFolder) {
    const auto id = begun();
    store->appendChannel(RecordingChannel::me, id, chunk(5, 0));
    std::filesystem::create_directories(root / ".spool");
    // Staged copies are unencrypted and lie outside the recording's folder, so removing that
    // folder alone would leave them behind.
    testing::writeText(root / ".spool" / (id.string() + "-me.aac"), "plain");
    testing::writeText(root / ".spool" / (id.string() + "-them.aac"), "plain");
    const auto other = begun();
    testing::writeText(root / ".spool" / (other.string() + "-me.aac"), "plain");

    store->deleteItem(id);
    EXPECT_FALSE(std::filesystem::exists(folder(id)));
    EXPECT_FALSE(std::filesystem::exists(root / ".spool" / (id.string() + "-me.aac")));
    EXPECT_FALSE(std::filesystem::exists(root / ".spool" / (id.string() + "-them.aac")));
    // Copies are matched by recording id, so those of another recording must survive.
    EXPECT_TRUE(std::filesystem::exists(root / ".spool" / (other.string() + "-me.aac")));
    // Deleting what is already gone is no error, so a caller can repeat the call.
    EXPECT_NO_THROW(store->deleteItem(id));
    expectStoreError([&] { store->item(id); }, RecordingStoreError::notFound(id.string()));
}

TEST_F(RecordingStoreTest, ServesTheRecordingSession) {
    // Goes through the interface the session uses, to show that its calls reach the same folder as
    // the store's own.
    RecordingItemStore& session = *store;
    const auto id = session.beginRecording("evt-9", std::string("Sync"));
    const auto item = store->item(id);
    EXPECT_EQ(item.meetingExternalId, "evt-9");
    EXPECT_EQ(item.meetingTitle, "Sync");
    session.deleteRecording(id);
    EXPECT_FALSE(std::filesystem::exists(folder(id)));
}

TEST_F(RecordingStoreTest, DeleteStopsWhenAStagedCopyWillNotGo) {
    const auto id = begun();
    // A folder with something in it cannot be unlinked, whoever asks.
    std::filesystem::create_directories(root / ".spool" / (id.string() + "-me.aac") / "inside");
    testing::writeText(root / ".spool" / (id.string() + "-them.aac"), "plain");
    expectStoreError([&] { store->deleteItem(id); },
                     RecordingStoreError::io("could not remove the decrypted copy of me for " + id.string() +
                                             " — the recording was NOT deleted"));
    // The copies go first and the record last. Were it the other way round, a stubborn copy would
    // stay decrypted on disk with no recording left to delete it by.
    EXPECT_TRUE(std::filesystem::exists(file(id, "meta.json")));
    // The loop over the copies stops at the first failure, so the second channel's copy has not
    // been touched.
    EXPECT_TRUE(std::filesystem::exists(root / ".spool" / (id.string() + "-them.aac")));
}

TEST_F(RecordingStoreTest, DeleteNeverFollowsALinkOutOfTheRoot) {
    const auto outside = temp.path() / "outside";
    std::filesystem::create_directories(outside);
    testing::writeText(outside / "meta.json", "keep me");
    const auto id = Uuid::random();
    // The recording's folder is itself a link here, so a delete that followed it would empty the
    // folder outside.
    std::filesystem::create_directory_symlink(outside, folder(id));
    store->deleteItem(id);
    // symlink_status looks at the link itself, so a link left behind would be noticed even if its
    // target were gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder(id))));
    EXPECT_EQ(readText(outside / "meta.json"), "keep me");

    const auto inner = begun();
    // The same rule one level down: a link inside a real recording folder is removed, and what it
    // points to is kept.
    std::filesystem::create_directory_symlink(outside, folder(inner) / "link");
    store->deleteItem(inner);
    EXPECT_EQ(readText(outside / "meta.json"), "keep me");
}

TEST_F(RecordingStoreTest, TheRootIsExcludedFromBackups) {
    char value[16] = {};
    const auto length = ::getxattr(root.c_str(), "user.xdg.robots.backup", value, sizeof value);
    // The value is the five letters alone, without a terminating zero. A failed call gives -1, and
    // errno then explains it.
    ASSERT_EQ(length, 5) << std::generic_category().message(errno);
    EXPECT_EQ(std::string(value, 5), "false");
    ASSERT_EQ(::removexattr(root.c_str(), "user.xdg.robots.backup"), 0);
    // Maintenance has to put the mark back after something else has removed it.
    store->maintain();
    EXPECT_EQ(::getxattr(root.c_str(), "user.xdg.robots.backup", value, sizeof value), 5);
}

TEST_F(RecordingStoreTest, OpeningCreatesTheRootWithItsParentsAndFailsWhereItCannot) {
    const auto deep = temp.path() / "a" / "b" / "recordings";
    RecordingStore nested(deep, keys);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // Parents that had to be created get the private mode as well, not just the root itself.
    EXPECT_EQ(testing::modeOf(temp.path() / "a"), 0700U);
    testing::writeText(temp.path() / "blocker", "file");
    // A plain file in the path makes creating the folder impossible, and the constructor reports
    // that instead of leaving a store without a root.
    EXPECT_THROW(RecordingStore(temp.path() / "blocker" / "recordings", keys), FileError);
}

TEST_F(RecordingStoreTest, TheDefaultRootIsInTheDataFolder) {
    const auto data = temp.path() / "data";
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ASSERT_EQ(::setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    const auto restore = [&] {
        // A variable that was unset before is removed again, not set to an empty value, so other
        // tests in the process see the environment they started with.
        saved ? ::setenv("XDG_DATA_HOME", saved->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    };
    EXPECT_EQ(RecordingStore::defaultRoot(), data / "ai.brenvale.ruzovired" / "recordings");
    EXPECT_TRUE(std::filesystem::is_directory(data));
    // Asking for the default path creates the data folder but not the application's folder below
    // it.
    EXPECT_FALSE(std::filesystem::exists(data / "ai.brenvale.ruzovired"));
    restore();
}

TEST_F(RecordingStoreTest, TheKeyNeverReachesTheDisk) {
    const auto id = begun("Weekly");
    // Even rounds go to one channel and odd rounds to the other, so each gets ten sealed frames
    // before the scan.
    for (int i = 0; i < 20; ++i) {
        store->appendChannel(i % 2 == 0 ? RecordingChannel::me : RecordingChannel::them, id, chunk(4000, 3));
    }
    store->writeEnvelope({0.05, {0.5F}}, RecordingChannel::me, id);
    store->writeEnvelope({0.05, {0.5F}}, RecordingChannel::them, id);
    store->writeMeFill({48000, 10, {}}, id);
    store->finalize(id, 10);
    EXPECT_FALSE(RecordingStore::directoryContainsKeyMaterial(root, key));

    // The scan does find the bytes, even across the blocks it reads.
    std::string planted(70000, 'x');
    const auto raw = key.bytes();
    // Placed 6 bytes before offset 65536, so a reader working in 64 KiB blocks sees the key split
    // in two and must join the block ends to find it.
    planted.replace(65530, raw.size(), reinterpret_cast<const char*>(raw.data()), raw.size());
    std::filesystem::create_directories(root / "deep" / "er");
    // Two folders down, so the scan has to descend beyond the recordings' own level.
    testing::writeText(root / "deep" / "er" / "leak", planted);
    EXPECT_TRUE(RecordingStore::directoryContainsKeyMaterial(root, key));
    // A folder that does not exist holds no key, and asking about it is not an error.
    EXPECT_FALSE(RecordingStore::directoryContainsKeyMaterial(temp.path() / "missing", key));
}

}  // namespace
}  // namespace ruzovired
