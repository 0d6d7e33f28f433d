/*
 * Exercises a recording library on top of a real store in a temporary folder tree: listing, size
 * threshold, deletes and age-based cleanup plans. The fixture's helpers write recordings to disk,
 * the library reads that same store, and the tests compare its snapshots and delete results with
 * sizes measured straight from the store. Those sizes have to be taken before a delete, because
 * afterwards the files they describe are gone. Failures are checked through the error's kind, its
 * message and the partial result it carries.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "core/library/LibraryStoreFixture.h"
#include "library/LibraryFormat.h"
#include "library/RecordingLibrary.h"
#include "notifications/rows/ZoneCalendar.h"
#include "settings/RuzoviredSettings.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// The base classes are constructed before the members here, so store and clock are ready when
// library, base and now are initialised from them.
class RecordingLibraryTest : public ::testing::Test, protected testing::LibraryStoreFixture {
  protected:
    RecordingLibrary library{store, LibraryThreshold::defaultWarningBytes};
    ZoneCalendar utc = *ZoneCalendar::named("UTC");
    // A copy taken once, so ages written as offsets from it stay put even if clock is changed
    // later in a test.
    const Instant base = clock;
    Instant now = clock + 24h;

    // Marks the upload as done after recording, which is what makes the recording settled in the
    // eyes of a cutoff plan. A recording made with record alone stays out of such a plan.
    Uuid sentRecording(const std::string& meeting, Instant at) {
        const auto item = record(meeting, "Sync", at);
        UploadState uploaded;
        uploaded.phase = UploadPhase::uploaded;
        store->setUploadState(uploaded, item.id);
        return item.id;
    }
};

// With no recordings there is no oldest date, so the count line falls back to the bare count, and
// the fraction is a plain zero.
TEST_F(RecordingLibraryTest, AnEmptyFolderGivesAnEmptySnapshot) {
    const auto snapshot = library.snapshot(now, utc);
    EXPECT_TRUE(snapshot.isEmpty());
    EXPECT_EQ(snapshot.countText(), "0 recordings");
    EXPECT_EQ(snapshot.oldestText(utc), std::nullopt);
    EXPECT_EQ(snapshot.countLine(utc), "0 recordings");
    EXPECT_EQ(snapshot.totalText(), "0 B");
    EXPECT_EQ(snapshot.thresholdText(), "40 GB");
    EXPECT_FALSE(snapshot.isOverThreshold());
    EXPECT_EQ(snapshot.thresholdFraction(), 0.0);
}

TEST_F(RecordingLibraryTest, SnapshotsListEveryRecordingFolderNewestFirstAndUnreadableOnesAsSuch) {
    const auto older = record("evt-1", "Older", base - 48h);
    const auto newer = record("evt-2", "Newer", base);
    // The name is not a UUID, so this folder must not appear as a row: the count expected below is
    // four, not five.
    std::filesystem::create_directories(root / "not-a-recording");
    const auto bare = Uuid::random();
    std::filesystem::create_directories(folderOf(bare));
    // A folder with a valid name and audio but no metadata still takes up space, so it is listed
    // as unreadable and not hidden.
    std::ofstream(folderOf(bare) / "me.aenc") << "12345";
    const auto foreign = Uuid::random();
    std::filesystem::create_directories(folderOf(foreign));
    // The metadata is well formed but was written for another recording's folder. The row must not
    // pass for a second copy of that recording.
    std::filesystem::copy_file(folderOf(older.id) / "meta.json", folderOf(foreign) / "meta.json");

    const auto snapshot = library.snapshot(now, utc);
    ASSERT_EQ(snapshot.rows.size(), 4u);
    std::vector<Uuid> readable;
    for (const auto& row : snapshot.rows) {
        // Unreadable rows may land anywhere their date puts them, so they are checked on their own
        // and the order of the readable ones is compared separately.
        if (row.status != LibraryRowStatus::unreadable) {
            readable.push_back(row.id);
            continue;
        }
        EXPECT_TRUE(row.id == bare || row.id == foreign);
        EXPECT_EQ(row.title, "Unreadable recording");
        // Without usable metadata the size comes from the files in the folder, so the total still
        // accounts for it.
        EXPECT_EQ(row.onDiskBytes, RecordingStore::directoryBytes(folderOf(row.id)));
        EXPECT_EQ(row.sizeText, LibraryFormat::size(row.onDiskBytes));
        if (row.createdAt) {
            EXPECT_EQ(row.subtitle, LibraryFormat::day(*row.createdAt, utc));
        } else {
            EXPECT_EQ(row.subtitle, "");
        }
    }
    EXPECT_EQ(readable, (std::vector<Uuid>{newer.id, older.id}));
    // Equal dates may stand in either order, but a row without a date may be followed only by
    // others without one. That puts undated rows at the end.
    for (std::size_t index = 1; index < snapshot.rows.size(); ++index) {
        const auto& before = snapshot.rows[index - 1].createdAt;
        const auto& after = snapshot.rows[index].createdAt;
        EXPECT_TRUE(!after || (before && *before >= *after)) << "rows out of order at " << index;
    }
    EXPECT_EQ(snapshot.countText(), "4 recordings");
    // Two snapshots of an unchanged folder must be equal, row order included, even for rows whose
    // dates do not decide it.
    EXPECT_EQ(library.snapshot(now, utc), snapshot);
}

TEST_F(RecordingLibraryTest, ThresholdsAreAtLeastOneAndFollowThePreference) {
    record("evt-1", "One", clock, 1, 1);
    // A threshold of 0 is raised to 1. The fraction then stops at 1.0, although the recording is
    // larger than that one byte.
    RecordingLibrary fixed(store, 0);
    EXPECT_EQ(fixed.warningThresholdBytes(), 1);
    EXPECT_TRUE(fixed.snapshot(now, utc).isOverThreshold());
    EXPECT_EQ(fixed.snapshot(now, utc).thresholdFraction(), 1.0);

    const auto total = library.snapshot(now, utc).totalBytes();
    // The comparison is strict: a total equal to the threshold is not over it, while a threshold
    // one byte lower is.
    EXPECT_FALSE(RecordingLibrary(store, total).snapshot(now, utc).isOverThreshold());
    EXPECT_TRUE(RecordingLibrary(store, total - 1).snapshot(now, utc).isOverThreshold());

    auto defaults = std::make_shared<InMemoryUserDefaults>();
    // Built before the preference is saved, yet the later snapshot reports 5 GB. The threshold is
    // therefore looked up when needed and not kept from construction.
    RecordingLibrary preferred(store, std::shared_ptr<const UserDefaults>(defaults));
    EXPECT_EQ(preferred.warningThresholdBytes(), 40'000'000'000);
    auto settings = RuzoviredSettings::load(*defaults);
    settings.storageWarnBytes = 5'000'000'000;
    settings.save(*defaults);
    EXPECT_EQ(preferred.snapshot(now, utc).warningThresholdBytes, 5'000'000'000);
}

// The live recording comes last, behind nine deletable ones. A delete that checked each id just
// before removing it would already have removed nine, so the check has to cover the whole list
// first.
TEST_F(RecordingLibraryTest, ALiveRecordingAnywhereRefusesTheWholeDelete) {
    std::vector<Uuid> ids;
    for (int index = 0; index < 9; ++index) {
        ids.push_back(record("evt-" + std::to_string(index), "Done", clock).id);
    }
    ids.push_back(record("evt-live", "Live", clock, 16, 0, false).id);
    try {
        library.deleteIds(ids);
        FAIL() << "deleted around a live recording";
    } catch (const RecordingLibraryError& error) {
        EXPECT_EQ(error.kind(), RecordingLibraryError::Kind::stillRecording);
        EXPECT_EQ(error.id(), ids.back());
        EXPECT_STREQ(
            error.what(),
            "That meeting is still being recorded. Nothing was deleted \u2014 stop the recording first, then "
            "delete it.");
    }
    // Nine finished recordings plus the live one: all ten are still there.
    EXPECT_EQ(library.snapshot(now, utc).rows.size(), 10u);
}

TEST_F(RecordingLibraryTest, DeletesCountFreedBytesAndReportMeetingsLeftEmpty) {
    const auto first = record("evt-a", "A", clock);
    const auto second = record("evt-a", "A again", clock);
    const auto kept = record("evt-b", "B", clock);
    const auto other = record("evt-b", "B too", clock);
    const auto gone = Uuid::random();
    // Only the three recordings that exist are measured. The unknown id adds nothing to the bytes
    // freed.
    const auto expectedBytes =
        store->onDiskBytes(first.id) + store->onDiskBytes(second.id) + store->onDiskBytes(other.id);

    const auto result = library.deleteIds({first.id, gone, second.id, other.id});

    // An id whose folder is already gone counts as deleted, which makes four out of three real
    // folders.
    EXPECT_EQ(result.deletedCount, 4);
    EXPECT_EQ(result.freedBytes, expectedBytes);
    // One entry for each deleted recording whose meeting has none left, so evt-a appears twice.
    // The recording kept for evt-b keeps that meeting out of the list.
    EXPECT_EQ(result.meetingExternalIds, (std::vector<std::string>{"evt-a", "evt-a"}));
    ASSERT_EQ(library.snapshot(now, utc).rows.size(), 1u);
    EXPECT_EQ(library.snapshot(now, utc).rows[0].id, kept.id);
}

TEST_F(RecordingLibraryTest, AFolderThatWillNotGoStopsTheRunWithWhatWasDone) {
    std::vector<Uuid> ids;
    std::int64_t firstFour = 0;
    for (int index = 0; index < 6; ++index) {
        ids.push_back(record("evt-" + std::to_string(index), "R", clock).id);
        if (index < 4) {
            firstFour += store->onDiskBytes(ids.back());
        }
    }
    // Removing a file needs write permission on its directory. With mode 0500 the file inside
    // stays, and so the fifth recording's folder cannot be removed.
    const auto stuck = folderOf(ids[4]) / "held";
    std::filesystem::create_directories(stuck);
    std::ofstream(stuck / "file") << "x";

    // Root is not held back by mode bits, so the delete has to run as an ordinary user for the
    // obstacle to work.
    const auto answer = asNobody([&] {
        ::chmod(stuck.c_str(), 0500);
        try {
            library.deleteIds(ids);
            return std::string("no error");
        } catch (const RecordingLibraryError& error) {
            // The outcome is flattened into one line: kind, deleted count, bytes freed, number of
            // meetings, then the message.
            return std::to_string(static_cast<int>(error.kind())) + " " +
                   std::to_string(error.done().deletedCount) + " " + std::to_string(error.done().freedBytes) +
                   " " + std::to_string(error.done().meetingExternalIds.size()) + " " + error.what();
        }
    });
    ::chmod(stuck.c_str(), 0700);

    // The nested searches find the third space, so the comparison covers the first three fields:
    // "1 4 900 4 Deleted" would be cut to "1 4 900".
    EXPECT_EQ(answer.substr(0, answer.find(' ', answer.find(' ', answer.find(' ') + 1) + 1)),
              "1 4 " + std::to_string(firstFour));
    EXPECT_NE(answer.find("Deleted 4 recordings and freed "), std::string::npos) << answer;
    // The sixth recording comes after the one that failed and must not have been touched.
    EXPECT_TRUE(std::filesystem::exists(folderOf(ids[5])));
}

TEST_F(RecordingLibraryTest, TranscriptDeletesSkipRecordingsWithoutAndStopAtAGoneFolder) {
    const auto with = record("evt-1", "T", clock);
    const std::string text = "hello transcript";
    store->writeDeliveredTranscript(
        with.id, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const auto without = record("evt-2", "U", clock);
    // Read before the delete, because the store reports 0 once the transcript is gone.
    const auto transcriptBytes = store->item(with.id).transcriptEncryptedBytes;

    const auto result = library.deleteTranscripts({without.id, with.id});
    // The recording without a transcript is passed over and not counted, and no meeting is
    // reported because the recordings themselves remain.
    EXPECT_EQ(result, (LibraryDeleteResult{.deletedCount = 1, .freedBytes = transcriptBytes}));
    EXPECT_EQ(store->item(with.id).transcriptEncryptedBytes, 0);
    EXPECT_EQ(library.deleteTranscripts({with.id, without.id}), LibraryDeleteResult{});

    try {
        // Unlike a delete of whole recordings, a missing folder is an error here, reported as a
        // partial delete even though nothing was done before it.
        library.deleteTranscripts({Uuid::random()});
        FAIL() << "a gone folder deleted quietly";
    } catch (const RecordingLibraryError& error) {
        EXPECT_EQ(error.kind(), RecordingLibraryError::Kind::partiallyDeleted);
        EXPECT_NE(std::string(error.what()).find("Recording not found."), std::string::npos) << error.what();
    }
}

// Measured from base, the 30-day anchor leaves out the recording that is 10 days old. Of the three
// that are 40 days old, only the uploaded one qualifies.
TEST_F(RecordingLibraryTest, CutoffPlansTakeOnlySettledRecordingsCreatedBeforeTheAnchor) {
    const auto oldSent = sentRecording("evt-1", base - 40 * 24h);
    const auto oldPending = record("evt-2", "P", base - 40 * 24h).id;
    const auto recentSent = sentRecording("evt-3", base - 10 * 24h);
    const auto oldUnmatched = record("  ", "U", base - 40 * 24h).id;
    const auto snapshot = library.snapshot(base, utc);

    const auto plan = RecordingLibrary::planCutoff(LibraryCutoff::days30, snapshot, base, utc);
    EXPECT_EQ(plan.anchoredAt, base - 30 * 24h);
    EXPECT_EQ(plan.ids, std::vector<Uuid>{oldSent});
    EXPECT_EQ(plan.bytes, store->onDiskBytes(oldSent));
    EXPECT_EQ(plan.count(), 1);

    // Forty days is well inside a year, so the same snapshot gives an empty plan with zero bytes.
    const auto none = RecordingLibrary::planCutoff(LibraryCutoff::year1, snapshot, base, utc);
    EXPECT_TRUE(none.ids.empty());
    EXPECT_EQ(none.bytes, 0);
    (void)oldPending;
    (void)recentSent;
    (void)oldUnmatched;
}

}  // namespace
}  // namespace ruzovired
