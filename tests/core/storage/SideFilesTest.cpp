/*
 * Exercises what the store keeps beside a recording's audio: transcripts, attendee names,
 * enrichment, envelopes, the discard mark and disk usage. The tests call the store through the
 * fixture, then look at the files directly, often decrypting them by a separate route or damaging
 * them before reading again. Two themes recur: a write that changes nothing must leave the disk
 * alone, and one bad recording must not stop work on the others. Several operations depend on the
 * recording being finalized first, so tests create both finished and live ones.
 */
#include <sys/stat.h>

#include "SideStateTestKit.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::bytesOf;
using testing::expectStoreError;
using testing::readText;
using Instant = std::chrono::system_clock::time_point;
using Names = std::vector<std::string>;

Instant sideFileAt(std::int64_t seconds) {
    // Whole seconds from a fixed base keep the tests independent of the clock: sideFileAt(1) and
    // sideFileAt(99) are always 98 seconds apart.
    return Instant(std::chrono::seconds(1'750'000'000 + seconds));
}

// Inode and modification time: what changes when a file is replaced.
std::pair<ino_t, std::int64_t> identityOf(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    // Seconds and nanoseconds are joined into one count, so two writes within the same second can
    // still be told apart. Present-day values are near 1.75e18, well inside the 64-bit range.
    return {status.st_ino, status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

class SideFilesTest : public testing::SideStateFixture {
  protected:
    std::string transcriptText(std::size_t size) {
        std::string text(size, 'x');
        for (std::size_t i = 0; i < size; ++i) {
            // The repeating alphabet makes lost or shifted bytes visible, which a run of one
            // letter would hide.
            text[i] = static_cast<char>('a' + i % 26);
        }
        return text;
    }
};

TEST_F(SideFilesTest, ATranscriptIsOneSealedBox28BytesLongerThanItsText) {
    const auto id = recording();
    const auto text = transcriptText(1000);

    store->writeDeliveredTranscript(id, bytesOf(text));

    const auto box = readText(file(id, "transcript.aenc"));
    // 1000 bytes of text plus 28 for nonce and tag. The same 1028 must appear as the file's size,
    // in the loaded item and in meta.json.
    EXPECT_EQ(box.size(), 1028U);
    EXPECT_EQ(store->item(id).transcriptEncryptedBytes, 1028);
    EXPECT_NE(meta(id).find("\"transcriptEncryptedBytes\":1028"), std::string::npos);
    // Opening the file without the store's own reader shows that the whole file is one box, with
    // no length in front as channel files have, bound to this recording and the role "transcript".
    const auto opened =
        testing::openWithRawEvp(bytesOf(box), key.bytes(), RecordingCrypto::associatedData(id, "transcript"));
    EXPECT_EQ(opened, bytesOf(text));
    EXPECT_EQ(store->readTranscript(id), bytesOf(text));
}

TEST_F(SideFilesTest, TranscriptWritersCheckTheRecordingsState) {
    const auto finished = recording();
    // The false leaves this recording unfinalized, as the errors further down show.
    const auto live = recording({{1}}, false);
    // writeTranscript needs a recording that is both finalized and ingested, while
    // writeDeliveredTranscript needs just the first. The refusal must come before any file is
    // written.
    expectStoreError([&] { store->writeTranscript(finished, bytesOf("t")); },
                     RecordingStoreError::transcriptBeforeIngest(finished.string()));
    EXPECT_FALSE(std::filesystem::exists(file(finished, "transcript.aenc")));
    store->writeDeliveredTranscript(finished, bytesOf("delivered"));

    store->markIngestSucceeded(finished);
    // The ingested transcript replaces the delivered one, as both writers share one file.
    store->writeTranscript(finished, bytesOf("ingested"));
    EXPECT_EQ(store->readTranscript(finished), bytesOf("ingested"));

    expectStoreError(
        [&] { store->writeDeliveredTranscript(live, bytesOf("t")); },
        RecordingStoreError::invalidState("delivered transcript before finalize: " + live.string()));
    // The live recording has not been ingested either, so this error also fixes the order of the
    // checks: finalization is tested first.
    expectStoreError([&] { store->writeTranscript(live, bytesOf("t")); },
                     RecordingStoreError::invalidState("transcript before finalize: " + live.string()));
}

TEST_F(SideFilesTest, ReadingAndDeletingTranscripts) {
    const auto id = recording();
    // A transcript that does not exist is notFound, while one that fails to decrypt is
    // corruptItem, so callers can tell the two apart.
    expectStoreError([&] { store->readTranscript(id); }, RecordingStoreError::notFound("transcript"));
    // Deleting an absent transcript is not an error and still writes meta.json once.
    EXPECT_EQ(metaWritesDuring([&] { store->deleteTranscript(id); }), 1);
    EXPECT_EQ(store->item(id).transcriptEncryptedBytes, 0);

    store->writeDeliveredTranscript(id, bytesOf("words"));
    auto box = readText(file(id, "transcript.aenc"));
    // "words" seals to 33 bytes, so this changes byte 16, the last one of the ciphertext.
    box[box.size() / 2] ^= 0x40;
    testing::writeText(file(id, "transcript.aenc"), box);
    expectStoreError([&] { store->readTranscript(id); },
                     RecordingStoreError::corruptItem("decrypt transcript for " + id.string() +
                                                      ": AES-GCM authentication failure"));

    // Deleting does not need to decrypt, so a damaged transcript can still be removed.
    store->deleteTranscript(id);
    EXPECT_FALSE(std::filesystem::exists(file(id, "transcript.aenc")));
    EXPECT_NE(meta(id).find("\"transcriptEncryptedBytes\":0"), std::string::npos);
}

TEST_F(SideFilesTest, AttendeeNamesAreRewrittenOnlyWhenTheyChange) {
    const auto id = recording();
    const auto names = file(id, "people.sealed");
    // The return value tells whether anything changed. No names where none were stored is no
    // change.
    EXPECT_FALSE(store->writePeople({}, id));

    EXPECT_TRUE(store->writePeople({"Ada", "Grace"}, id));
    const auto opened = testing::openWithRawEvp(bytesOf(readText(names)), key.bytes(),
                                                RecordingCrypto::associatedData(id, "people"));
    EXPECT_EQ(opened, bytesOf(R"(["Ada","Grace"])"));

    // A rewrite of the same names would show here as a new inode or modification time. Comparing
    // sealed bytes could not decide whether names changed, since a fresh nonce makes every box
    // different.
    const auto first = identityOf(names);
    EXPECT_EQ(metaWritesDuring([&] { EXPECT_FALSE(store->writePeople({"Ada", "Grace"}, id)); }), 0);
    EXPECT_EQ(identityOf(names), first);

    // The order of names counts as content, so swapping them is a change.
    EXPECT_TRUE(store->writePeople({"Grace", "Ada"}, id));
    EXPECT_NE(identityOf(names), first);
    EXPECT_EQ(store->readPeople({id}), (std::map<Uuid, Names>{{id, {"Grace", "Ada"}}}));

    // Clearing the names removes the file instead of storing an empty list.
    EXPECT_TRUE(store->writePeople({}, id));
    EXPECT_FALSE(std::filesystem::exists(names));
}

TEST_F(SideFilesTest, ReadingNamesPassesOverEveryRecordingItCannotRead) {
    const auto good = recording();
    store->writePeople({"Ada"}, good);
    const auto none = recording();
    const auto damaged = recording();
    store->writePeople({"Bob"}, damaged);
    auto box = readText(file(damaged, "people.sealed"));
    box.back() ^= 0x01;
    testing::writeText(file(damaged, "people.sealed"), box);
    // Sealed for another recording: its associated data does not match here.
    const auto moved = recording();
    std::filesystem::copy_file(file(good, "people.sealed"), file(moved, "people.sealed"));
    const auto brokenMeta = recording();
    store->writePeople({"Cy"}, brokenMeta);
    // The names of this recording are still intact and sealed correctly, yet it is left out of the
    // result because its meta.json cannot be parsed.
    testing::writeText(file(brokenMeta, "meta.json"), "{");
    const auto emptyList = recording();
    // Sealed by hand, because writePeople with no names leaves no file. A stored empty list is
    // left out of the map just like a missing one.
    const auto emptyBox = RecordingCrypto::seal(bytesOf("[]"), key, emptyList, "people");
    testing::writeText(file(emptyList, "people.sealed"), std::string(emptyBox.begin(), emptyBox.end()));

    const std::vector<Uuid> all{good, none, damaged, moved, brokenMeta, emptyList, Uuid::random()};
    EXPECT_EQ(store->readPeople(all), (std::map<Uuid, Names>{{good, {"Ada"}}}));

    // Without the key nothing can be opened, and the answer is an empty map, not an exception,
    // even when the one recording asked for has no names.
    keys->deleteKey();
    EXPECT_TRUE(store->readPeople(all).empty());
    EXPECT_TRUE(store->readPeople({none}).empty());
}

TEST_F(SideFilesTest, EnrichmentIsStoredWhenMoreThanItsRefreshDateChanged) {
    const auto id = recording();
    MeetingEnrichment enrichment;
    enrichment.title = "Weekly";
    enrichment.refreshedAt = sideFileAt(1);
    EXPECT_TRUE(store->writeEnrichment(enrichment, id));

    auto refreshed = enrichment;
    refreshed.refreshedAt = sideFileAt(99);
    // A newer refresh date alone does not count as a change, so repeated refreshes with the same
    // content cause no writes to meta.json.
    EXPECT_EQ(metaWritesDuring([&] { EXPECT_FALSE(store->writeEnrichment(refreshed, id)); }), 0);
    EXPECT_EQ(store->item(id).enrichment, enrichment);

    refreshed.dealName = "Big deal";
    EXPECT_TRUE(store->writeEnrichment(refreshed, id));
    EXPECT_EQ(store->item(id).enrichment, refreshed);
}

TEST_F(SideFilesTest, OnlyAFinishedRecordingCanBeDiscarded) {
    const auto live = recording({{1}}, false);
    expectStoreError([&] { store->markDiscarded(live, sideFileAt(1)); },
                     RecordingStoreError::invalidState("markDiscarded before finalize: " + live.string()));
    const auto id = recording();
    store->markDiscarded(id, sideFileAt(1));
    // Discarding twice is allowed and the later date replaces the earlier one.
    store->markDiscarded(id, sideFileAt(2));
    EXPECT_EQ(store->item(id).discardedAt, sideFileAt(2));
    // A discarded recording stays in the list until it is purged: the live one and this one make
    // two.
    EXPECT_EQ(store->list().items.size(), 2U);
}

TEST_F(SideFilesTest, ThePurgeRemovesDiscardedRecordingsAndSkipsThoseThatWillNotGo) {
    testing::LogCapture log;
    EXPECT_EQ(store->purgeDiscarded(), 0);

    const auto discarded = recording();
    // Staging puts a copy of the channel outside the sealed files, and the purge has to remove
    // that copy along with the folder.
    store->stageChannelForUpload(RecordingChannel::me, discarded);
    store->markDiscarded(discarded, sideFileAt(1));
    const auto stuck = recording();
    store->markDiscarded(stuck, sideFileAt(1));
    // A directory with something in it takes the place of the spool copy, so it cannot be removed
    // as a plain file. The recording's folder must then stay, so that the purge can be tried
    // again.
    std::filesystem::create_directories(spoolCopy(stuck, "me") / "inside");
    const auto damaged = recording();
    store->markDiscarded(damaged, sideFileAt(1));
    // With its metadata cut off the discard mark cannot be read, and a recording that cannot be
    // shown to be discarded is kept.
    testing::writeText(file(damaged, "meta.json"), "{\"id\":");
    const auto unreadable = recording();
    store->markDiscarded(unreadable, sideFileAt(1));
    std::filesystem::remove(file(unreadable, "meta.json"));
    // A directory named meta.json makes the read itself fail, as opposed to the parsing in the
    // case above.
    std::filesystem::create_directory(file(unreadable, "meta.json"));
    const auto kept = recording();
    store->stageChannelForUpload(RecordingChannel::me, kept);
    const auto misplaced = recording();
    // This metadata carries the discard mark but names another recording. Trusting it without
    // comparing its id with the folder would delete a recording nobody discarded.
    testing::writeText(file(misplaced, "meta.json"), meta(discarded));

    EXPECT_EQ(store->purgeDiscarded(), 1);

    EXPECT_FALSE(std::filesystem::exists(folder(discarded)));
    EXPECT_FALSE(std::filesystem::exists(spoolCopy(discarded, "me")));
    for (const auto& left : {stuck, damaged, unreadable, kept, misplaced}) {
        EXPECT_TRUE(std::filesystem::exists(folder(left))) << left.string();
    }
    EXPECT_TRUE(std::filesystem::exists(spoolCopy(kept, "me")));
    EXPECT_TRUE(log.contains("store: a discarded item would not purge (item " + stuck.string() + ")"));
}

TEST_F(SideFilesTest, ThePurgeLeavesARecordingWhoseFolderWillNotGoFindableForTheNextLaunch) {
    // Root ignores directory permissions, so the locked folder below would not stop the removal.
    if (testing::reranUnprivileged()) {
        return;
    }
    testing::LogCapture log;
    const auto stuck = recording();
    store->markDiscarded(stuck, sideFileAt(1));
    const auto locked = folder(stuck) / "locked";
    std::filesystem::create_directory(locked);
    testing::writeText(locked / "inside", "x");
    // Without write permission the directory can be listed but "inside" cannot be unlinked, so
    // removing the recording's folder fails partway.
    std::filesystem::permissions(locked,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const auto gone = recording();
    store->markDiscarded(gone, sideFileAt(1));

    EXPECT_EQ(store->purgeDiscarded(), 1);

    EXPECT_FALSE(std::filesystem::exists(folder(gone)));
    EXPECT_TRUE(log.contains("store: a discarded item would not purge (item " + stuck.string() + ")"));
    // The discard mark lives in meta.json. If that went before the part that will not go, the rest
    // of the folder would stay behind with nothing to tell a later purge to finish it.
    EXPECT_TRUE(std::filesystem::exists(file(stuck, "meta.json")));
    EXPECT_EQ(store->list().items.size(), 1U);  // still listed, so the next launch tries again

    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    EXPECT_EQ(store->purgeDiscarded(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder(stuck)));
}

TEST_F(SideFilesTest, ThePurgeRemovesALinkInARecordingsPlaceNotWhatItPointsTo) {
    const auto id = recording();
    store->markDiscarded(id, sideFileAt(1));
    const auto elsewhere = temp.path() / "elsewhere";
    std::filesystem::rename(folder(id), elsewhere);
    // The discard mark is still found through the link, so the purge does act on this recording.
    // It must then remove the link and leave the target's contents alone.
    std::filesystem::create_directory_symlink(elsewhere, folder(id));

    EXPECT_EQ(store->purgeDiscarded(), 1);

    // symlink_status looks at the link itself. A plain exists() would follow it and could not tell
    // a removed link from a dangling one.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder(id))));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "meta.json"));
}

TEST_F(SideFilesTest, EnvelopesReadBackAndAreAbsentWithoutTheirFile) {
    const auto id = recording({{1}}, false);
    // These values are exact in binary, so the envelope can be compared for equality after a round
    // trip. The recording is still live, so envelopes do not wait for finalization.
    const ChannelEnvelope envelope{0.5, {0.25F, 1.0F}};
    store->writeEnvelope(envelope, RecordingChannel::them, id);
    EXPECT_EQ(store->readEnvelope(RecordingChannel::them, id), envelope);
    EXPECT_EQ(store->readEnvelope(RecordingChannel::me, id), std::nullopt);
    // Absent from the file test alone: no recording needed.
    EXPECT_EQ(store->readEnvelope(RecordingChannel::me, Uuid::random()), std::nullopt);

    auto box = readText(file(id, "them.env.aenc"));
    // This byte belongs to the nonce. Changing it fails authentication just as damage to the
    // ciphertext would.
    box[0] ^= 0x01;
    testing::writeText(file(id, "them.env.aenc"), box);
    expectStoreError([&] { store->readEnvelope(RecordingChannel::them, id); },
                     RecordingStoreError::corruptItem("decrypt them.env for " + id.string() +
                                                      ": AES-GCM authentication failure"));
}

TEST_F(SideFilesTest, TheInventoryCountsUuidFoldersOnlyAndNeverFollowsALink) {
    const auto id = recording({{1, 2, 3}, {4}});
    store->writeDeliveredTranscript(id, bytesOf("hello"));
    // Hidden files and nested directories count towards the recording's size.
    testing::writeText(file(id, ".hidden"), "12345");
    std::filesystem::create_directories(folder(id) / "nested");
    testing::writeText(folder(id) / "nested" / "deep", "1234567");
    store->stageChannelForUpload(RecordingChannel::me, id);
    // A UUID folder without any metadata is still listed, with its 2 bytes, while "notes" is left
    // out because its name is not a UUID.
    const auto bare = Uuid::random();
    std::filesystem::create_directory(folder(bare));
    testing::writeText(folder(bare) / "x", "12");
    std::filesystem::create_directory(root / "notes");
    testing::writeText(root / "notes" / "n", "n");
    const auto outside = temp.path() / "outside";
    std::filesystem::create_directory(outside);
    testing::writeText(outside / "big", std::string(4096, 'b'));
    const auto linked = Uuid::random();
    // The link has a UUID name, so it is listed, but with 0 bytes: the 4096 behind it lie outside
    // the store.
    std::filesystem::create_directory_symlink(outside, folder(linked));

    // The expected size comes from a separate walk over the finished folder, so it does not depend
    // on how many bytes the fixture's recording takes.
    std::int64_t expected = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder(id))) {
        if (entry.is_regular_file()) {
            expected += static_cast<std::int64_t>(entry.file_size());
        }
    }
    const auto inventory = store->diskInventory();

    std::map<Uuid, std::int64_t> bytes;
    for (const auto& entry : inventory) {
        bytes[entry.id] = entry.bytes;
        if (entry.createdAt) {
            EXPECT_LT(std::chrono::abs(*entry.createdAt - std::chrono::system_clock::now()),
                      std::chrono::hours(1));
        }
    }
    EXPECT_EQ(bytes, (std::map<Uuid, std::int64_t>{{id, expected}, {bare, 2}, {linked, 0}}));
    EXPECT_EQ(store->onDiskBytes(id), expected);
    EXPECT_EQ(store->onDiskBytes(Uuid::random()), 0);
    // The 2 extra bytes are the bare folder's. The link adds nothing, and neither does the one
    // byte in "notes".
    EXPECT_EQ(store->totalOnDiskBytes(), expected + 2);
    EXPECT_EQ(RecordingStore::directoryBytes(folder(linked)), 0);
    EXPECT_EQ(RecordingStore::directoryBytes(outside), 4096);
    // A path that is a file and not a directory counts as 0, like the link above.
    EXPECT_EQ(RecordingStore::directoryBytes(outside / "big"), 0);
}

}  // namespace
}  // namespace ruzovired
