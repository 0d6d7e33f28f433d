/*
 * Tests how given-up uploads become a list of stuck rows and a single notice about a recording
 * that can't be sent. The static selectors are checked first on plain rows, then the whole flow
 * over a real store and a scripted model. The store decides whether the library is read at all,
 * while the rows come from the test, so their ids need not match the recordings in the store. A
 * refresh publishes to the model, and marking a notice as shown records its id in the defaults for
 * later refreshes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "model/doubles/ScriptedRecordedMeetingsModel.h"
#include "model/library/RecordedMeetings.h"
#include "settings/doubles/InMemoryUserDefaults.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"
#include "upload/UploadState.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;
using Instant = RecordedMeetings::Instant;

// The id is parsed and dereferenced unchecked, so it must be a valid UUID string. Without
// createdAt the row stays undated, which matters for the sorting.
LibraryRow recordedRow(const char* id, LibraryRowStatus status, bool remintRefused,
                       std::optional<std::chrono::seconds> createdAt) {
    LibraryRow row{*Uuid::parse(id)};
    row.status = status;
    row.isRemintRefused = remintRefused;
    if (createdAt)
        row.createdAt = Instant(*createdAt);
    return row;
}

const char* const rowOld = "00000000-0000-4000-8000-000000000001";
const char* const rowNew = "00000000-0000-4000-8000-000000000002";
const char* const rowUndated = "00000000-0000-4000-8000-000000000003";
const char* const rowSent = "00000000-0000-4000-8000-000000000004";

// Turns a row into its id so that notices compare as strings, with nullopt for no notice.
std::optional<std::string> idOf(const std::optional<LibraryRow>& row) {
    return row ? std::optional(row->id.string()) : std::nullopt;
}

// The rows go in as undated, 200 s, 100 s and sent; the stuck ones come out as 100 s, 200 s,
// undated. An undated row sorts last, and the sent row is left out although it is the oldest.
TEST(RecordedMeetingsGivenUpRows, StuckAndUnsendableRowsNeverShareARowAndGoOldestFirst) {
    const std::vector<LibraryRow> rows = {
        recordedRow(rowUndated, LibraryRowStatus::uploadGivenUp, false, std::nullopt),
        recordedRow(rowNew, LibraryRowStatus::uploadGivenUp, false, 200s),
        recordedRow(rowOld, LibraryRowStatus::uploadGivenUp, false, 100s),
        recordedRow(rowSent, LibraryRowStatus::sent, false, 50s),
    };
    std::vector<std::string> stuck;
    for (const auto& row : RecordedMeetings::stuckRows(rows))
        stuck.push_back(row.id.string());
    EXPECT_EQ(stuck, (std::vector<std::string>{rowOld, rowNew, rowUndated}));
    EXPECT_FALSE(RecordedMeetings::unsendableNotice(rows, {}).has_value()) << "none was refused at re-mint";
}

TEST(RecordedMeetingsGivenUpRows, TheUnsendableNoticeIsTheOldestRefusedRowNotYetMentioned) {
    const std::vector<LibraryRow> rows = {
        recordedRow(rowNew, LibraryRowStatus::uploadGivenUp, true, 200s),
        recordedRow(rowOld, LibraryRowStatus::uploadGivenUp, true, 100s),
        recordedRow(rowUndated, LibraryRowStatus::uploadGivenUp, false, 50s),
    };
    const struct {
        const char* name;
        std::set<std::string> mentioned;
        std::optional<std::string> notice;
    } cases[] = {
        {"none mentioned", {}, rowOld},
        {"the older mentioned", {rowOld}, rowNew},
        {"both mentioned", {rowOld, rowNew}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto notice = RecordedMeetings::unsendableNotice(rows, c.mentioned);
        EXPECT_EQ(idOf(notice), c.notice) << c.name;
        // Just the unrefused row is stuck. Mentioning a refused row drops it from the notices but
        // does not turn it into a stuck one.
        EXPECT_TRUE(RecordedMeetings::stuckRows(rows).size() == 1) << c.name;
    }
}

// The flow over a scripted model and a real store in a temporary folder; the library's rows are the
// test's, and every read of them is counted.
class RecordedMeetingsTest : public ::testing::Test {
  protected:
    RecordedMeetings::Dependencies dependencies() {
        // The clock and the row reader look at the fixture when called, but the defaults pointer
        // is copied now. Replacing defaults later does not reach a flow that is already built.
        return {.now = [this] { return clockNow; },
                .defaults = defaults,
                .libraryRows =
                    [this](const std::shared_ptr<RecordingStore>&, Instant) {
                        // Counted before the throw, so a failed read counts as a read.
                        ++libraryReads;
                        if (libraryUnreadable)
                            throw std::runtime_error("unreadable library");
                        return rows;
                    }};
    }
    RecordedMeetings& flow() {
        // Built on first use, so a test can change the defaults or the model before the flow
        // exists.
        if (!flow_)
            flow_ = std::make_unique<RecordedMeetings>(dependencies(), model);
        return *flow_;
    }
    // A recording of the meeting, finalized when told, whose upload is in `phase` when one is given.
    Uuid record(const std::string& meetingId, bool finalize, std::optional<UploadPhase> phase = {}) {
        // Uses whichever store the fixture holds at the moment, so a test that swaps the store
        // must do it before recording.
        const auto id = store->begin(meetingId, "Meeting").id;
        store->appendChannel(RecordingChannel::me, id, std::vector<std::uint8_t>(64, 7));
        if (finalize)
            store->finalize(id, 60);
        if (phase)
            store->setUploadState(UploadState{.phase = *phase}, id);
        return id;
    }

    // Declared before the store, which takes its path from it: members are initialised in this
    // order and destroyed in reverse, so the folder outlives the store.
    TempDir folder;
    Instant clockNow = Instant(1'800'000'000s);
    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>(
        folder.path() / "recordings", std::make_shared<InMemoryRecordingKeyStore>(),
        [this] { return clockNow; });
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    ScriptedRecordedMeetingsModel model;
    std::vector<LibraryRow> rows;
    bool libraryUnreadable = false;
    int libraryReads = 0;

  private:
    std::unique_ptr<RecordedMeetings> flow_;
};

TEST_F(RecordedMeetingsTest, ARefreshWithoutAStoreKeepsWhatWasKnownAndPublishesNothing) {
    // Ids set by hand stand for an earlier refresh. With no store in the model, the next refresh
    // must not replace them with an empty set.
    flow().setIds({"m-earlier"});
    flow().refresh();
    EXPECT_EQ(flow().ids(), std::set<std::string>{"m-earlier"});
    EXPECT_TRUE(model.summariesPublished.empty());
    EXPECT_TRUE(model.noticesPublished.empty());
    // No value means the library could not be asked, which differs from a library with no rows.
    EXPECT_FALSE(flow().librarySnapshotRows().has_value());
}

TEST_F(RecordedMeetingsTest, TheLibrarysRowsAreReadOnlyWhileAnUploadFailedOrCanNeverBeSent) {
    model.store = store;
    // The same two rows serve every case, one stuck and one refused. What is shown depends on the
    // store: a failed upload brings out rowOld and no notice, while a refused re-mint brings out
    // rowNew as the notice and no stuck rows.
    rows = {recordedRow(rowOld, LibraryRowStatus::uploadGivenUp, false, 100s),
            recordedRow(rowNew, LibraryRowStatus::uploadGivenUp, true, 200s)};
    const struct {
        const char* name;
        std::optional<UploadPhase> phase;
        bool remintRefused;
        int reads;
        std::vector<std::string> stuck;
        std::optional<std::string> notice;
    } cases[] = {
        {"nothing pending", std::nullopt, false, 0, {}, std::nullopt},
        {"a failed upload", UploadPhase::terminal, false, 1, {rowOld}, std::nullopt},
        {"a refused re-mint", UploadPhase::terminal, true, 1, {}, rowNew},
    };
    for (const auto& c : cases) {
        TempDir caseFolder;
        // A new store per case, so an upload that failed in one case is not counted in the next.
        store = std::make_shared<RecordingStore>(caseFolder.path() / "recordings",
                                                 std::make_shared<InMemoryRecordingKeyStore>());
        model.store = store;
        libraryReads = 0;
        const auto id = record("m-1", true, c.phase);
        if (c.remintRefused)
            store->markRemintRefused(id, clockNow);
        // A local flow rather than the shared one, so no ids or stuck rows carry over between
        // cases.
        RecordedMeetings meetings(dependencies(), model);
        meetings.refresh();
        EXPECT_EQ(libraryReads, c.reads) << c.name;
        std::vector<std::string> stuck;
        for (const auto& row : meetings.stuckUploadRows())
            stuck.push_back(row.id.string());
        EXPECT_EQ(stuck, c.stuck) << c.name;
        EXPECT_EQ(idOf(model.notice), c.notice) << c.name;
    }
}

TEST_F(RecordedMeetingsTest, OnlyFinalizedRecordingsOfAMeetingCountAsRecorded) {
    model.store = store;
    // The empty meeting id and the unfinished recording each fail one condition, so "m-1" alone
    // remains.
    record("m-1", true);
    record("", true);
    record("m-3", false);
    flow().refresh();
    EXPECT_EQ(flow().ids(), std::set<std::string>{"m-1"});
    ASSERT_EQ(model.summariesPublished.size(), 1u);
    EXPECT_EQ(model.summariesPublished.front().failed, 0);
}

TEST_F(RecordedMeetingsTest, AnUnreadableLibraryTakesTheStuckRowsAndTheNoticeAway) {
    model.store = store;
    rows = {recordedRow(rowOld, LibraryRowStatus::uploadGivenUp, false, 100s)};
    record("m-1", true, UploadPhase::terminal);
    flow().refresh();
    ASSERT_EQ(flow().stuckUploadRows().size(), 1u);
    // The first refresh filled the stuck rows. The second meets an exception from the reader,
    // which must not escape, and must clear the old rows instead of leaving them on show.
    libraryUnreadable = true;
    flow().refresh();
    EXPECT_TRUE(flow().stuckUploadRows().empty());
    EXPECT_FALSE(model.notice.has_value());
}

TEST_F(RecordedMeetingsTest, AMentionedNoticeIsRememberedSoTheNextRefreshOffersTheNextRefusedRecording) {
    model.store = store;
    rows = {recordedRow(rowOld, LibraryRowStatus::uploadGivenUp, true, 100s),
            recordedRow(rowNew, LibraryRowStatus::uploadGivenUp, true, 200s)};
    // This one refused recording makes the flow read the library; the notices themselves come from
    // the rows above.
    store->markRemintRefused(record("m-1", true, UploadPhase::terminal), clockNow);
    flow().refresh();
    EXPECT_EQ(idOf(model.notice), std::optional<std::string>(rowOld));
    // Takes the notice down at once and remembers rowOld. The next refresh then skips it and
    // offers rowNew, dated 200 s.
    flow().markUnsendableNoticeShown();
    EXPECT_FALSE(model.notice.has_value());
    flow().refresh();
    EXPECT_EQ(idOf(model.notice), std::optional<std::string>(rowNew));
    // The mentioned ids are stored as a JSON array. It holds rowOld alone, since rowNew has been
    // offered but not yet marked as shown.
    EXPECT_EQ(defaults->stringValue(RecordedMeetings::unsendableMentionedIdsKey),
              std::optional<std::string>("[\"" + std::string(rowOld) + "\"]"));
}

TEST_F(RecordedMeetingsTest, WithoutDefaultsAMentionedNoticeComesBackAtTheNextRefresh) {
    // Has to come before the first call of flow(), which copies the pointer into its dependencies.
    defaults.reset();
    model.store = store;
    rows = {recordedRow(rowOld, LibraryRowStatus::uploadGivenUp, true, 100s)};
    store->markRemintRefused(record("m-1", true, UploadPhase::terminal), clockNow);
    flow().refresh();
    // The notice still goes away for now, but with nowhere to keep the id the next refresh picks
    // the same row again.
    flow().markUnsendableNoticeShown();
    EXPECT_FALSE(model.notice.has_value());
    flow().refresh();
    EXPECT_EQ(idOf(model.notice), std::optional<std::string>(rowOld));
}

// The clock and the row reader are required. The defaults are not in the table, as the flow also
// works without them.
TEST_F(RecordedMeetingsTest, TheFlowIsNotBuiltWithoutItsClockOrTheLibrarysRows) {
    const struct {
        const char* name;
        void (*strip)(RecordedMeetings::Dependencies&);
    } cases[] = {
        {"no clock", [](RecordedMeetings::Dependencies& deps) { deps.now = nullptr; }},
        {"no library rows", [](RecordedMeetings::Dependencies& deps) { deps.libraryRows = nullptr; }},
    };
    for (const auto& c : cases) {
        auto deps = dependencies();
        c.strip(deps);
        EXPECT_THROW(RecordedMeetings(std::move(deps), model), std::invalid_argument) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired::testing
