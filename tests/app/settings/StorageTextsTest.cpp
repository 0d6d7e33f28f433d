/*
 * Pins the exact English wording and button states that RecordingsFolderChanger and StoragePane
 * give for the recordings folder setting. The tests call static functions with plain values and
 * compare what comes back, so no pane is built. Most of them walk a table whose case name goes on
 * the trace, and the text of a failed move is also checked through two functions in a row, since
 * reason() prepares the fragment that moveFailed() puts into its sentence. A wording change in
 * either class has to be made here as well.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "library/LibrarySnapshot.h"
#include "notifications/rows/ZoneCalendar.h"
#include "settings/storage/RecordingsFolderChanger.h"
#include "settings/storage/StoragePane.h"

namespace ruzovired {
namespace {

using Changer = RecordingsFolderChanger;
using Kind = RecordingsFolderMover::Outcome::Kind;
using Unavailable = RecordingsFolder::Unavailable;

struct RefusalCase {
    const char* name;
    Unavailable reason;
    std::string text;
};

// Two different reasons must give one sentence: a folder that can't be written to and a volume
// that is read-only both end in advice to choose another folder. A missing folder gets no advice,
// only the statement.
TEST(StorageTexts, refusalsNameTheFolderAndWhy) {
    const std::vector<RefusalCase> cases{
        {"missing", Unavailable::missing, "Work isn't available."},
        {"not writable", Unavailable::notWritable, "Orvik can't write to Work. Choose another folder."},
        {"read-only volume", Unavailable::readOnlyVolume,
         "Orvik can't write to Work. Choose another folder."},
        {"network", Unavailable::networkVolume,
         "Work is on a network drive. Choose a folder on this computer or an external drive."},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ doesn't stop the loop, so several rows can fail in one run; the trace tells
        // which row each failure belongs to.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Changer::refusal(c.reason, "Work"), c.text);
    }
}

struct CountTextCase {
    const char* name;
    std::int64_t count;
    std::string title;
};

// Zero takes the plural like any number other than 1, and 12345 must come out as bare digits,
// whatever grouping a locale would add.
TEST(StorageTexts, theSheetTitleCountsInTheSingularOnlyForOne) {
    const std::vector<CountTextCase> cases{
        {"one", 1, "Move 1 recording to Meetings?"},
        {"three", 3, "Move 3 recordings to Meetings?"},
        {"none", 0, "Move 0 recordings to Meetings?"},
        {"many without separators", 12345, "Move 12345 recordings to Meetings?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Changer::sheetTitle(c.count, "Meetings"), c.title);
    }
    // The ellipsis is the single character U+2026; three periods would fail the comparison.
    EXPECT_EQ(Changer::progress(2, 3), "Moving 2 of 3\u2026");
}

// The error is held by pointer so that one table can mix exception types without slicing them, and
// a null pointer stands for a move that failed without an error.
struct ReasonCase {
    const char* name;
    Kind outcome;
    std::shared_ptr<std::exception> error;
    std::optional<std::string> reason;
};

// The outcome is judged before the error: deferredLive with "disk full" still reads "a recording
// started". For other errors the trailing periods are dropped, all three in "No space left...",
// because moveFailed() ends the sentence itself, while the period inside "a.b failed" has to
// survive.
TEST(StorageTexts, theReasonOfAFailedMove) {
    const std::vector<ReasonCase> cases{
        {"a recording started, whatever the error", Kind::deferredLive,
         std::make_shared<std::runtime_error>("disk full"), "a recording started"},
        {"no error", Kind::failed, nullptr, std::nullopt},
        {"a copy mismatch", Kind::failed, std::make_shared<RecordingsFolderMover::CopyMismatch>(),
         "the copy didn't match"},
        {"trailing periods go", Kind::failed, std::make_shared<std::runtime_error>("No space left..."),
         "No space left"},
        {"inner periods stay", Kind::failed, std::make_shared<std::runtime_error>("a.b failed"),
         "a.b failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Changer::reason(c.outcome, c.error.get()), c.reason);
    }
}

TEST(StorageTexts, moveFailedPutsTheReasonBeforeWhereTheRecordingsStay) {
    EXPECT_EQ(Changer::moveFailed(std::string("No space left"), "the default folder"),
              "Couldn't move the recordings: No space left. They're still in the default folder.");
    // Without a reason the colon goes too, and the first sentence closes right after "recordings".
    EXPECT_EQ(Changer::moveFailed(std::nullopt, "Meetings"),
              "Couldn't move the recordings. They're still in Meetings.");
    // Runs both steps together: reason() takes the period off "Input/output error." and
    // moveFailed() puts one back, so the sentence has one period there and not two.
    const std::runtime_error error("Input/output error.");
    EXPECT_EQ(Changer::moveFailed(Changer::reason(Kind::failed, &error), "Meetings"),
              "Couldn't move the recordings: Input/output error. They're still in Meetings.");
}

// An empty folder stands for a pane without a changer, and an empty detail means the row has no
// text to show. The location is given apart from the folder because the path shown normally comes
// from it: one case pairs a chosen folder under home with a location under /srv and expects the
// latter.
struct LocationCase {
    const char* name;
    std::optional<StoragePane::FolderView> folder;
    std::optional<std::filesystem::path> location;
    std::optional<std::string> detail;
    bool controlsDisabled;
};

// Home is shortened by whole path components: /home/ada becomes "~" and /home/ada/Meetings becomes
// "~/Meetings", but /home/adam/x stays whole although it starts with the same letters.
TEST(StorageTexts, theFolderRowDetailAndWhetherItsButtonsWork) {
    const std::filesystem::path home = "/home/ada";
    const RecordingsFolder byDefault(RecordingsFolder::Default{"/home/ada/.local/share/Orvik/recordings"});
    // A fallback carries the default folder in use, then the folder the user chose, then why that
    // one can't be used. The row shows the chosen path, not the location, and its second line uses
    // just the last component, "Meetings".
    const RecordingsFolder unplugged(RecordingsFolder::Fallback{
        "/home/ada/.local/share/Orvik/recordings", "/media/ada/Disk/Meetings", Unavailable::missing});
    const RecordingsFolder chosen(RecordingsFolder::Chosen{"/home/ada/Meetings"});
    const Changer::Plan plan{.source = "/a", .target = "/b", .choice = {}, .count = 5, .bytes = 1};
    const std::vector<LocationCase> cases{
        {"no changer: the path only, buttons off", std::nullopt, std::filesystem::path("/home/ada/Meetings"),
         "~/Meetings", true},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, true},
        {"the default folder", StoragePane::FolderView{byDefault, Changer::Idle{}, false},
         std::filesystem::path("/home/ada/.local/share/Orvik/recordings"), "~/.local/share/Orvik/recordings",
         false},
        {"outside home stays whole", StoragePane::FolderView{chosen, Changer::Idle{}, false},
         std::filesystem::path("/srv/adaworks"), "/srv/adaworks", false},
        {"an unavailable choice", StoragePane::FolderView{unplugged, Changer::Idle{}, false},
         std::filesystem::path("/home/ada/.local/share/Orvik/recordings"),
         "/media/ada/Disk/Meetings\nMeetings isn't available, so recordings are going to the default folder.",
         false},
        {"moving", StoragePane::FolderView{chosen, Changer::Moving{2, 5}, true},
         std::filesystem::path("/home/ada/Meetings"), "~/Meetings\nMoving 2 of 5\u2026", true},
        {"recording", StoragePane::FolderView{chosen, Changer::Idle{}, true},
         std::filesystem::path("/home/ada"), "~\nFinish the recording first.", true},
        {"confirming", StoragePane::FolderView{chosen, Changer::Confirming{plan}, false},
         std::filesystem::path("/home/ada/Meetings"), "~/Meetings", true},
        {"a sibling of home is not home", std::nullopt, std::filesystem::path("/home/adam/x"), "/home/adam/x",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoragePane::locationDetail(c.folder, c.location, home), c.detail);
        // The buttons are off without a changer, while moving, while confirming and when the
        // view's last flag is set. Moving with that flag set shows the progress line, so progress
        // comes before the request to finish the recording.
        EXPECT_EQ(StoragePane::folderControlsDisabled(c.folder), c.controlsDisabled);
    }
}

TEST(StorageTexts, theRetentionLineNamesTheOldestDayWhenThereIsOne) {
    const auto calendar = *ZoneCalendar::named("UTC");
    const LibrarySnapshot empty{.rows = {}, .warningThresholdBytes = 10};
    EXPECT_EQ(StoragePane::retentionDetail(empty, calendar), "Recordings are never deleted automatically.");

    // A row without a creation date must read like an empty library, with no "Oldest" part.
    LibrarySnapshot undated{.rows = {LibraryRow{.id = Uuid::random()}}, .warningThresholdBytes = 10};
    EXPECT_EQ(StoragePane::retentionDetail(undated, calendar), "Recordings are never deleted automatically.");

    LibrarySnapshot dated = undated;
    dated.rows.push_back(LibraryRow{.id = Uuid::random()});
    // The older date goes on the last row and the newer one on the first, so taking the first
    // row's date instead of the minimum would give July and fail. The calendar is UTC, so 09:00
    // stays on 3 March.
    dated.rows.back().createdAt =
        std::chrono::sys_days{std::chrono::year{2025} / 3 / 3} + std::chrono::hours(9);
    dated.rows.front().createdAt = std::chrono::sys_days{std::chrono::year{2025} / 7 / 1};
    EXPECT_EQ(StoragePane::retentionDetail(dated, calendar),
              "Oldest 3 Mar 2025. Recordings are never deleted automatically.");
}

}  // namespace
}  // namespace ruzovired
