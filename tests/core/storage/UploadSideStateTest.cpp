/*
 * Checks the side state that the store keeps about a recording beside its audio: upload and report
 * progress, trims, role, send block and one-time stamps. Each test makes recordings through the
 * fixture, calls the store, then compares the item read back, the number of metadata writes, or
 * the raw record text. The write counts separate setters that write on each call from those that
 * skip a call that changes nothing. Retry calls and finish stamps have preconditions, and the
 * tests show that an unmet one leaves the record as it was.
 */
#include <functional>

#include "SideStateTestKit.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

using testing::expectStoreError;
using Instant = std::chrono::system_clock::time_point;

// Whole seconds matter here: the store drops the fraction of an upload's next try, so a finer time
// would not compare equal when read back.
Instant uploadAt(std::int64_t seconds) {
    return Instant(std::chrono::seconds(1'750'000'000 + seconds));
}

// One terminal upload, the same every call.
const UploadState& terminalUpload() {
    // Built on the first call and then kept, so the state a test stores and the one it compares
    // with later share the result of a single fresh() call. Each optional field is filled, which
    // lets the retry test see which of them are cleared.
    static const UploadState state = [] {
        UploadState made;
        made.phase = UploadPhase::terminal;
        made.me = ChannelUpload::fresh();
        made.attempt = 7;
        made.healAttempts = 2;
        made.lastError = "gave up";
        made.notBefore = uploadAt(100);
        return made;
    }();
    return state;
}

class UploadSideStateTest : public testing::SideStateFixture {
  protected:
    // A finalized recording linked to a meeting, in the given upload state.
    Uuid linked(const UploadState& upload) {
        // The binding gives the recording its meeting, without which a retry is refused. It comes
        // from a separate call, so a test can leave it out.
        const auto id = recording();
        store->bindAuthorization(id, "auth-1", "mtg-1", std::nullopt);
        store->setUploadState(upload, id);
        return id;
    }

    // A finalized recording linked to a meeting, without a role, whose report has a count of 4 and
    // a second date. The retry of a parked recording resets these last two and keeps the first
    // date.
    Uuid parked() {
        const auto id = recording();
        store->bindAuthorization(id, "auth-1", "mtg-1", std::nullopt);
        store->setReportState(AvailabilityReportState{uploadAt(5), 4, uploadAt(9)}, id);
        return id;
    }
};

TEST_F(UploadSideStateTest, PlainSettersStoreTheirValueAndAlwaysWrite) {
    // One recording goes through all the cases, so each case starts from what the earlier ones
    // stored.
    const auto id = recording({{1}}, false);  // no setter here asks for a finalized recording
    const AvailabilityReportState report{uploadAt(1), 3, std::nullopt};
    const ChannelTrimStats meTrim("me", 10, 4), themTrim("them", 12, 12);
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<bool(const RecordingItem&)> stored;
    };
    // The order counts. "them trim" also checks that the "me" trim from the case before is still
    // there, and the last case shows that binding without a hash removes "hash-9" instead of
    // keeping it.
    const Case cases[] = {
        {"upload state", [&] { store->setUploadState(terminalUpload(), id); },
         [&](const RecordingItem& item) { return item.upload == terminalUpload(); }},
        {"me trim", [&] { store->setChannelTrim(meTrim, id); },
         [&](const RecordingItem& item) { return item.meTrim == meTrim; }},
        {"them trim", [&] { store->setChannelTrim(themTrim, id); },
         [&](const RecordingItem& item) { return item.themTrim == themTrim && item.meTrim == meTrim; }},
        {"role", [&] { store->setRole(RecordingRole::standDown, id); },
         [](const RecordingItem& item) { return item.role == RecordingRole::standDown; }},
        {"report", [&] { store->setReportState(report, id); },
         [&](const RecordingItem& item) { return item.report == report; }},
        {"authorization", [&] { store->bindAuthorization(id, "auth-9", "mtg-9", "hash-9"); },
         [](const RecordingItem& item) {
             return item.authorizationId == "auth-9" && item.meetingId == "mtg-9" &&
                    item.attendeeSetHash == "hash-9";
         }},
        {"authorization without a hash",
         [&] { store->bindAuthorization(id, "auth-9", "mtg-9", std::nullopt); },
         [](const RecordingItem& item) { return item.attendeeSetHash == std::nullopt; }},
    };
    for (const auto& c : cases) {
        // Exactly one metadata write for each call. The second, equal call below must also count
        // 1, which shows that these setters do not compare with the stored value first.
        EXPECT_EQ(metaWritesDuring(c.set), 1) << c.name;
        EXPECT_TRUE(c.stored(store->item(id))) << c.name;
        // The same value again is written again.
        EXPECT_EQ(metaWritesDuring(c.set), 1) << c.name << " (again)";
    }
}

TEST_F(UploadSideStateTest, TrimStatsOfAnUnknownChannelAreRefused) {
    const auto id = recording();
    const auto before = meta(id);
    // The channel name is a plain string in the stats, so a wrong one is found when the setter
    // runs. The record text must be the same afterwards, so the refusal has to come before the
    // write.
    expectStoreError([&] { store->setChannelTrim(ChannelTrimStats("both", 1, 1), id); },
                     RecordingStoreError::invalidState("trim stats for unknown channel both"));
    EXPECT_EQ(meta(id), before);
}

TEST_F(UploadSideStateTest, ASendBlockKeepsTheDateItsReasonWasFirstRecorded) {
    using Reason = SendBlock::Reason;
    // "stored" is set up first, "given" is the call under test, and "writes" and "after" are what
    // that call must lead to.
    struct Case {
        const char* name;
        std::optional<SendBlock> stored;
        std::optional<SendBlock> given;
        int writes;
        std::optional<SendBlock> after;
    };
    // The first two differ in date alone, the last in reason as well, so the cases can tell which
    // of the two decides.
    const SendBlock repair{uploadAt(1), Reason::repairRequired};
    const SendBlock repairLater{uploadAt(50), Reason::repairRequired};
    const SendBlock disabledLater{uploadAt(50), Reason::recordingDisabled};
    const Case cases[] = {
        {"nothing to nothing", std::nullopt, std::nullopt, 0, std::nullopt},
        {"a new block", std::nullopt, repair, 1, repair},
        {"the same block", repair, repair, 0, repair},
        {"the same reason later", repair, repairLater, 0, repair},
        {"another reason", repair, disabledLater, 1, disabledLater},
        {"cleared", repair, std::nullopt, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto id = recording();
        // This also runs with an empty value on a new recording, which the first case shows to be
        // a call without a write.
        store->setSendBlocked(c.stored, id);
        // Traced for "the same reason later": a block dated uploadAt(1) is stored, the call brings
        // uploadAt(50) with the same reason, nothing is written and the date stays uploadAt(1).
        // With another reason the new block replaces the old one, date included.
        EXPECT_EQ(metaWritesDuring([&] { store->setSendBlocked(c.given, id); }), c.writes) << c.name;
        EXPECT_EQ(store->item(id).sendBlocked, c.after) << c.name;
    }
}

TEST_F(UploadSideStateTest, RetryRearmsATerminalUploadOfALinkedRecordingOnly) {
    const auto id = linked(terminalUpload());
    // The upload starts over as pending: attempts go back to 0, while the heal count, the last
    // error and the next try are cleared. The channel upload "me" is kept as it was, with its
    // upload id.
    EXPECT_TRUE(store->rearmUploadForRetry(id));
    const auto upload = *store->item(id).upload;
    EXPECT_EQ(upload.phase, UploadPhase::pending);
    EXPECT_EQ(upload.attempt, 0);
    EXPECT_EQ(upload.healAttempts, std::nullopt);
    EXPECT_EQ(upload.lastError, std::nullopt);
    EXPECT_EQ(upload.notBefore, std::nullopt);
    EXPECT_EQ(upload.me, terminalUpload().me);

    // Three recordings that each miss one condition: this one is not in the terminal phase, the
    // next has no meeting, and the last is not finalized. The other conditions hold in each, so a
    // refusal points to the one missing.
    auto awaiting = terminalUpload();
    awaiting.phase = UploadPhase::awaitingReupload;
    const auto unlinked = recording();
    store->setUploadState(terminalUpload(), unlinked);
    const auto unfinalized = recording({{1}}, false);
    store->bindAuthorization(unfinalized, "a", "m", std::nullopt);
    store->setUploadState(terminalUpload(), unfinalized);
    for (const auto& untouched : {linked(awaiting), unlinked, unfinalized}) {
        const auto before = meta(untouched);
        // The inner check runs inside the counted call, so one line proves both that the retry
        // returns false and that it writes nothing.
        EXPECT_EQ(metaWritesDuring([&] { EXPECT_FALSE(store->rearmUploadForRetry(untouched)); }), 0);
        EXPECT_EQ(meta(untouched), before);
    }
}

TEST_F(UploadSideStateTest, RetryUnparksAParkedRecordingKeepingItsLastReport) {
    const auto id = parked();
    EXPECT_TRUE(store->rearmParkedForRetry(id));
    // The count goes from 4 to 0 and the second date is removed, but the first date, uploadAt(5),
    // stays.
    EXPECT_EQ(store->item(id).report, (AvailabilityReportState{uploadAt(5), 0, std::nullopt}));

    // Now unparked, and one with a role is not parked at all.
    const auto elected = parked();
    store->setRole(RecordingRole::elected, elected);
    const auto unlinked = recording();
    store->setReportState(AvailabilityReportState{uploadAt(5), 4, uploadAt(9)}, unlinked);
    // The first recording is tried again after its reset and must now be refused, so a repeated
    // retry does no harm. The other two have a parked report but fail on the role or on the
    // missing meeting.
    for (const auto& untouched : {id, elected, unlinked}) {
        EXPECT_EQ(metaWritesDuring([&] { EXPECT_FALSE(store->rearmParkedForRetry(untouched)); }), 0);
    }
}

TEST_F(UploadSideStateTest, StampsThatNeedAFinishedRecordingRefuseOneStillRecording) {
    const auto live = recording({{1}}, false);
    // Builds the expected message from an operation name and the recording id. The names are given
    // by hand because markIngestSucceeded calls itself "markIngest" in its message.
    const auto text = [&](std::string_view operation) {
        return std::string(operation) + " before finalize: " + live.string();
    };
    const auto before = meta(live);
    expectStoreError([&] { store->markRemintRefused(live, uploadAt(1)); },
                     RecordingStoreError::invalidState(text("markRemintRefused")));
    expectStoreError([&] { store->markIngestSucceeded(live); },
                     RecordingStoreError::invalidState(text("markIngest")));
    expectStoreError([&] { store->markNotesAnnounced(live, uploadAt(1), 2); },
                     RecordingStoreError::invalidState(text("markNotesAnnounced")));
    EXPECT_EQ(meta(live), before);
}

TEST_F(UploadSideStateTest, StampsOfAFinishedRecordingAreStored) {
    const auto id = recording();
    store->markRemintRefused(id, uploadAt(3));
    store->markIngestSucceeded(id);
    store->markNotesAnnounced(id, uploadAt(4), 2);
    // The second announcement moves the date from uploadAt(4) to uploadAt(6), but its empty count
    // does not erase the 2 stored before.
    store->markNotesAnnounced(id, uploadAt(6), std::nullopt);
    const auto item = store->item(id);
    EXPECT_EQ(item.remintRefusedAt, uploadAt(3));
    EXPECT_TRUE(item.ingestSucceeded);
    EXPECT_EQ(item.notesAnnouncedAt, uploadAt(6));
    EXPECT_EQ(item.notesFollowUps, 2);
}

TEST_F(UploadSideStateTest, SettersOfAMissingRecordingFailNotFoundAndAFailedWriteChangesNothing) {
    const auto missing = Uuid::random();
    expectStoreError([&] { store->setRole(RecordingRole::elected, missing); },
                     RecordingStoreError::notFound(missing.string()));
    // A setter must not create the folder of a recording that does not exist.
    EXPECT_FALSE(std::filesystem::exists(folder(missing)));

    const auto id = recording();
    const auto before = meta(id);
    // Replaces the metadata write with one that fails as a full disk would. The override must be
    // taken off again below, or later writes of this store would fail too.
    store->setMetaWriteOverride(
        [](std::string_view, const std::filesystem::path& file) { throw FileError(ENOSPC, "write", file); });
    EXPECT_THROW(store->setUploadState(terminalUpload(), id), FileError);
    store->setMetaWriteOverride({});
    EXPECT_EQ(meta(id), before);
}

}  // namespace
}  // namespace ruzovired
