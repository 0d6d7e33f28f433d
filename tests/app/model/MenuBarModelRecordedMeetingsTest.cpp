/*
 * Checks what the model derives from library rows and stored recordings: the stuck uploads, the
 * refused upload to announce, the meetings already recorded and those committed to but not yet
 * recorded. The first two tests pass handmade rows to static functions and need no model. The
 * others write through the recording store of a paired, settled model. The recorded ids change
 * with refreshRecordedMeetings, so it has to run after the recordings are added and before the ids
 * are read.
 */
#include "app/model/ModelTestFixture.h"
#include "consent/ConsentStore.h"
#include "model/services/ServerStack.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

// The id must be a well-formed UUID, since the parse result is dereferenced directly. createdAt
// counts seconds from the system clock's epoch, and nullopt leaves the row undated.
LibraryRow recordedRow(const char* id, LibraryRowStatus status, bool remintRefused,
                       std::optional<std::chrono::seconds> createdAt) {
    LibraryRow row{*Uuid::parse(id)};
    row.status = status;
    row.isRemintRefused = remintRefused;
    if (createdAt)
        row.createdAt = std::chrono::system_clock::time_point(*createdAt);
    return row;
}

const char* const rowOld = "00000000-0000-4000-8000-000000000001";
const char* const rowNew = "00000000-0000-4000-8000-000000000002";
const char* const rowUndated = "00000000-0000-4000-8000-000000000003";
const char* const rowSent = "00000000-0000-4000-8000-000000000004";

TEST(MenuBarModelGivenUpRows, StuckAndUnsendableRowsNeverShareARowAndGoOldestFirst) {
    const std::vector<LibraryRow> rows = {
        recordedRow(rowUndated, LibraryRowStatus::uploadGivenUp, false, std::nullopt),
        recordedRow(rowNew, LibraryRowStatus::uploadGivenUp, false, 200s),
        recordedRow(rowOld, LibraryRowStatus::uploadGivenUp, false, 100s),
        recordedRow(rowSent, LibraryRowStatus::sent, false, 50s),
    };
    std::vector<std::string> stuck;
    // The input order is undated, 200 s, 100 s, and the result is 100 s, 200 s, undated: a row
    // without a date sorts last. The sent row is the oldest at 50 s but is left out because its
    // upload was not given up.
    for (const auto& row : MenuBarModel::stuckRows(rows))
        stuck.push_back(row.id.string());
    EXPECT_EQ(stuck, (std::vector<std::string>{rowOld, rowNew, rowUndated}));
    EXPECT_FALSE(MenuBarModel::unsendableNotice(rows, {}).has_value()) << "none was refused at re-mint";
}

TEST(MenuBarModelGivenUpRows, TheUnsendableNoticeIsTheOldestRefusedRowNotYetMentioned) {
    // The row at 50 s is the oldest here but was not refused, so it must never become the notice.
    const std::vector<LibraryRow> rows = {
        recordedRow(rowNew, LibraryRowStatus::uploadGivenUp, true, 200s),
        recordedRow(rowOld, LibraryRowStatus::uploadGivenUp, true, 100s),
        recordedRow(rowUndated, LibraryRowStatus::uploadGivenUp, false, 50s),
    };
    const struct {
        const char* name;
        // Ids of the rows already announced, in the same text form as row.id.string().
        std::set<std::string> mentioned;
        std::optional<std::string> notice;
    } cases[] = {
        {"none mentioned", {}, rowOld},
        {"the older mentioned", {rowOld}, rowNew},
        {"both mentioned", {rowOld, rowNew}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Mentioned rows are skipped before the oldest is chosen: with the 100 s row mentioned the
        // notice moves to the 200 s row, and with both mentioned there is none.
        const auto notice = MenuBarModel::unsendableNotice(rows, c.mentioned);
        EXPECT_EQ(notice ? std::optional(notice->id.string()) : std::nullopt, c.notice) << c.name;
        // The two refused rows stay out of the stuck list even once mentioned, which leaves the
        // single unrefused row in every case.
        EXPECT_TRUE(MenuBarModel::stuckRows(rows).size() == 1) << c.name;
    }
}

class MenuBarModelRecordedMeetings : public ModelTestFixture {
  protected:
    // Begins a recording, gives it a little audio on one channel and finalizes it on request.
    // Without finalize it stays an unfinished recording, and an empty meetingId makes one that
    // belongs to no meeting.
    Uuid addRecording(MenuBarModel& built, const std::string& meetingId, bool finalize) {
        auto& store = *built.serverStack().recordingStore();
        const auto id = store.begin(meetingId, "Meeting").id;
        const std::vector<std::uint8_t> audio(64, 7);
        store.appendChannel(RecordingChannel::me, id, audio);
        if (finalize)
            store.finalize(id, 60);
        return id;
    }
};

TEST_F(MenuBarModelRecordedMeetings,
       OnlyFinalizedRecordingsWithAMeetingCountAndNoLibraryIsReadWithoutFailures) {
    auto& built = buildPairedAndSettled();
    int libraryReads = 0;
    // Replaces the library read with a counter, so the test can prove that the refresh never asked
    // for rows.
    built.recordingLibraryRows = [&](RecordingStore&, MenuBarModel::Instant) {
        ++libraryReads;
        return std::vector<LibraryRow>{};
    };
    addRecording(built, "m-1", true);
    addRecording(built, "", true);
    addRecording(built, "m-3", false);

    built.refreshRecordedMeetings();
    // The second recording has no meeting id and the third was never finalized, so m-1 alone
    // counts.
    EXPECT_EQ(built.recordedMeetingIds(), std::set<std::string>{"m-1"});
    EXPECT_EQ(built.pendingUploads().failed, 0);
    EXPECT_EQ(libraryReads, 0) << "the library's rows read every folder: only while something failed";
    EXPECT_TRUE(built.stuckUploadRows().empty());
    EXPECT_FALSE(built.unsendableNotice().has_value());
}

TEST_F(MenuBarModelRecordedMeetings, WithNothingReplacingThemTheLibrarysRowsAreReadFromTheStore) {
    auto& built = buildPairedAndSettled();
    const auto finalized = addRecording(built, "m-1", true);
    // recordingLibraryRows is left as built here, so this goes through the model's own read of the
    // store.
    const auto rows = built.librarySnapshotRows();
    ASSERT_TRUE(rows.has_value()) << "the stuck-upload and unsendable notices are built from these rows";
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().id, finalized);
}

TEST_F(MenuBarModelRecordedMeetings, CommittedMeetingsHaveAStoredRecordAndNoRecordingYet) {
    auto& built = buildPairedAndSettled();
    addRecording(built, "recorded", true);
    // Puts "recorded" among the recorded ids. Its stored consent is also to record, so without
    // this refresh it would have no reason to be excluded below.
    built.refreshRecordedMeetings();
    std::vector<RuzoviredMeeting> polled;
    for (const auto& [id, outcome] : std::vector<std::pair<std::string, std::optional<ConsentOutcome>>>{
             {"record", ConsentOutcome::record},
             {"skip", ConsentOutcome::skip},
             {"undecided", std::nullopt},
             {"recorded", ConsentOutcome::record}}) {
        RuzoviredMeeting meeting;
        meeting.externalId = id;
        polled.push_back(meeting);
        // The undecided meeting gets no stored decision at all, unlike the skipped one, whose
        // decision is stored but says no.
        if (outcome)
            built.serverStack().consentStore()->save(
                ConsentDecision(id, *outcome, std::nullopt, clockNow, 3));
    }
    built.setLastPolledMeetings(polled);
    // Of the four polled meetings one is skipped, one has no decision and one is already recorded,
    // which leaves "record".
    EXPECT_EQ(built.committedRecordIds(), std::set<std::string>{"record"});
}

}  // namespace
}  // namespace ruzovired::testing
