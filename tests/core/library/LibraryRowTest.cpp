/*
 * Checks how a RecordingItem becomes what the library list shows: a status picked by ordered
 * rules, then a row with its title, subtitle, ids, enrichment and reason. The cases start from the
 * finalized recording that rowTestItem builds and change only the fields under test. The item then
 * goes through LibraryRow::resolveStatus, or through LibraryRow::make together with a byte size, a
 * present time, a calendar and the attendee names.
 */
#include <gtest/gtest.h>

#include <functional>

#include "library/LibraryRow.h"
#include "notifications/rows/ZoneCalendar.h"
#include "storage/RecordingItem.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// Wednesday 4 March 2026, 16:00 UTC, plays the present. Recordings dated on that UTC day read
// Today in rows made with the UTC calendar.
const auto kRowNow = std::chrono::sys_days(std::chrono::year{2026} / 3 / 4) + 16h;

// A recording from 14:05 to 14:37 UTC, matched to a meeting and finalized, with no upload,
// transcript or recovery outcome set. Left as it is, it resolves to pendingUpload, so any other
// status in the tests comes from what the case changed.
RecordingItem rowTestItem() {
    return RecordingItem{.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                         .meetingExternalId = "evt-1",
                         .meetingTitle = std::string("Weekly sync"),
                         .createdAt = kRowNow - 1h - 55min,
                         .durationSeconds = 32 * 60,
                         .isFinalized = true};
}

UploadState rowTestUpload(UploadPhase phase, std::optional<std::string> lastError = std::nullopt) {
    UploadState state;
    state.phase = phase;
    state.lastError = std::move(lastError);
    return state;
}

// Several cases set competing facts on purpose, to fix the order of the rules. A blank meeting id
// beats the observer role and a successful ingest, the observer role beats a transcript, and a
// successful ingest beats a terminal upload. On a finalized recording a terminal upload in turn
// beats a transcript.
TEST(LibraryRow, StatusesFollowTheFirstRuleThatHolds) {
    const struct {
        const char* name;
        std::function<void(RecordingItem&)> change;
        LibraryRowStatus status;
    } cases[] = {
        {"a blank meeting id, whatever else",
         [](RecordingItem& i) {
             i.meetingExternalId = "   ";
             i.role = RecordingRole::observer;
             i.ingestSucceeded = true;
         },
         LibraryRowStatus::unmatched},
        {"an observer with a transcript",
         [](RecordingItem& i) {
             i.role = RecordingRole::observer;
             i.transcriptEncryptedBytes = 10;
         },
         LibraryRowStatus::observer},
        {"a stand-down role", [](RecordingItem& i) { i.role = RecordingRole::standDown; },
         LibraryRowStatus::standDown},
        {"recovery abandoned it", [](RecordingItem& i) { i.recovery = RecoveryOutcome::abandoned; },
         LibraryRowStatus::standDown},
        {"recovery found it uploadable", [](RecordingItem& i) { i.recovery = RecoveryOutcome::uploadable; },
         LibraryRowStatus::pendingUpload},
        {"written up although given up",
         [](RecordingItem& i) {
             i.ingestSucceeded = true;
             i.upload = rowTestUpload(UploadPhase::terminal);
         },
         LibraryRowStatus::analysed},
        {"given up with a transcript",
         [](RecordingItem& i) {
             i.upload = rowTestUpload(UploadPhase::terminal);
             i.transcriptEncryptedBytes = 5;
         },
         LibraryRowStatus::uploadGivenUp},
        {"still capturing with a transcript",
         [](RecordingItem& i) {
             // Before finalizing, a stored transcript is enough for analysed, even though
             // ingestSucceeded has not been set here.
             i.isFinalized = false;
             i.transcriptEncryptedBytes = 5;
         },
         LibraryRowStatus::analysed},
        {"still capturing, terminal upload",
         [](RecordingItem& i) {
             // A terminal upload counts as given up only once the recording is finalized; until
             // then capturing wins.
             i.isFinalized = false;
             i.upload = rowTestUpload(UploadPhase::terminal);
         },
         LibraryRowStatus::capturing},
        {"parked by the election",
         [](RecordingItem& i) {
             // No upload is set here: the parked report alone makes the row count as given up.
             i.report = AvailabilityReportState{.attempts = 3, .parkedQuietAt = kRowNow - 1h};
         },
         LibraryRowStatus::uploadGivenUp},
        {"finalized without upload", [](RecordingItem&) {}, LibraryRowStatus::pendingUpload},
        {"uploaded", [](RecordingItem& i) { i.upload = rowTestUpload(UploadPhase::uploaded); },
         LibraryRowStatus::sent},
        {"an upload standing down",
         [](RecordingItem& i) { i.upload = rowTestUpload(UploadPhase::standDown); },
         LibraryRowStatus::pendingUpload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh item for each case keeps one change from leaking into the next.
        auto item = rowTestItem();
        c.change(item);
        EXPECT_EQ(LibraryRow::resolveStatus(item), c.status);
    }
}

TEST(LibraryRow, ARowCarriesItsTextsSizesAndEnrichment) {
    // This calendar is the UTC one, so the 14:05 set on createdAt below comes back unchanged in
    // the subtitle.
    const auto berlin = *ZoneCalendar::named("UTC");
    auto item = rowTestItem();
    item.createdAt = std::chrono::sys_days(std::chrono::year{2026} / 3 / 4) + 14h + 5min;
    item.ingestSucceeded = true;
    item.transcriptEncryptedBytes = 1;
    item.meetingId = std::string("  m-9 ");
    item.notesFollowUps = 2;
    // Padding is treated field by field. The title, the company name and the meeting id above are
    // trimmed, a logo URL of spaces becomes no value at all, and the calendar name keeps its
    // spaces. The enrichment title also takes the place of the recording's own "Weekly sync".
    item.enrichment =
        MeetingEnrichment{.title = std::string("  Acme kickoff "),
                          .companyName = std::string(" Acme "),
                          .companyLogoURL = std::string("  "),
                          .isInternal = false,
                          .dealName = std::string("Big deal"),
                          .sourceCalendar = RuzoviredMeeting::SourceCalendar{.id = "c1", .name = " Work "},
                          .visibility = MeetingVisibility::owner,
                          .refreshedAt = kRowNow - 2h};
    const auto row = LibraryRow::make(item, 1'350'000, kRowNow, berlin, {"Ana", "Bo"});
    EXPECT_EQ(row.title, "Acme kickoff");
    EXPECT_EQ(row.subtitle, "Today, 14:05 \u00b7 32 min \u00b7 transcript stored");
    EXPECT_EQ(row.sizeText, "1.4 MB");
    EXPECT_EQ(row.status, LibraryRowStatus::analysed);
    // The end is computed, not stored: 14:05 plus the 32 minutes of durationSeconds gives 14:37.
    EXPECT_EQ(row.endedAt, item.createdAt + 32min);
    EXPECT_EQ(row.meetingId, "m-9");
    EXPECT_EQ(row.companyName, "Acme");
    EXPECT_EQ(row.companyLogoURL, std::nullopt);
    EXPECT_EQ(row.dealName, "Big deal");
    EXPECT_EQ(row.calendarName, " Work ");
    EXPECT_TRUE(row.calendarOnlyMe);
    EXPECT_EQ(row.followUps, 2);
    EXPECT_TRUE(row.hasEnrichment());
    EXPECT_TRUE(row.hasTranscript());
    EXPECT_FALSE(row.isInFlight);
    EXPECT_FALSE(row.isOffCalendar);
    EXPECT_EQ(row.statusLabel(), "analyzed");

    // Attendee order is part of row equality, so the same two names swapped make a different row.
    auto reordered = row;
    reordered.attendeeNames = {"Bo", "Ana"};
    EXPECT_NE(reordered, row);
}

// The title falls back in two steps, from the enrichment to the recording's own title and then to
// a fixed text. Spaces or line breaks alone count as missing at both steps.
TEST(LibraryRow, TitlesFallBackAndTranscriptSuffixesFollowTheStatus) {
    const auto utc = *ZoneCalendar::named("UTC");
    auto item = rowTestItem();
    item.enrichment = MeetingEnrichment{.title = std::string("   ")};
    EXPECT_EQ(LibraryRow::make(item, 0, kRowNow, utc, {}).title, "Weekly sync");
    item.meetingTitle = std::string("\n\n");
    EXPECT_EQ(LibraryRow::make(item, 0, kRowNow, utc, {}).title, "Untitled recording");

    // The same stored bytes read differently by status: an observer row says "meeting transcript
    // stored", an analysed one "transcript stored". With zero bytes the suffix goes and the
    // subtitle ends with the length.
    item.role = RecordingRole::observer;
    item.transcriptEncryptedBytes = 1;
    EXPECT_TRUE(
        LibraryRow::make(item, 0, kRowNow, utc, {}).subtitle.ends_with(" \u00b7 meeting transcript stored"));
    item.transcriptEncryptedBytes = 0;
    EXPECT_TRUE(LibraryRow::make(item, 0, kRowNow, utc, {}).subtitle.ends_with(" \u00b7 32 min"));
}

// Two views of one id: the prefix test sees it as given, while the row keeps it trimmed. "
// adhoc-1" begins with a space, so it is not off calendar although it is kept as "adhoc-1". A
// blank id counts as off calendar and is kept as no value.
TEST(LibraryRow, OffCalendarTestsThePrefixOnTheUntrimmedId) {
    const auto utc = *ZoneCalendar::named("UTC");
    const struct {
        const char* externalId;
        bool offCalendar;
        std::optional<std::string> stored;
    } cases[] = {
        {"adhoc-1", true, "adhoc-1"},
        {" adhoc-1", false, "adhoc-1"},
        {"  ", true, std::nullopt},
        {"evt-2", false, "evt-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.externalId);
        auto item = rowTestItem();
        item.meetingExternalId = c.externalId;
        const auto row = LibraryRow::make(item, 0, kRowNow, utc, {});
        EXPECT_EQ(row.isOffCalendar, c.offCalendar);
        EXPECT_EQ(row.meetingExternalId, c.stored);
    }
}

TEST(LibraryRow, GivenUpRowsCarryTheirReasonAndARefusedRelinkOverridesTheLabel) {
    const auto utc = *ZoneCalendar::named("UTC");
    auto item = rowTestItem();
    item.upload = rowTestUpload(UploadPhase::terminal, "server abandoned this upload 5 times; giving up");
    auto row = LibraryRow::make(item, 0, kRowNow, utc, {});
    EXPECT_EQ(row.reason, "Orvik refused it after 5 tries");
    EXPECT_EQ(row.statusLabel(), "couldn't send to Orvik");

    // A refused re-link replaces both texts: the reason no longer comes from the upload's last
    // error, and the label no longer follows the status.
    item.remintRefusedAt = kRowNow - 1h;
    row = LibraryRow::make(item, 0, kRowNow, utc, {});
    EXPECT_EQ(row.reason, "Orvik can't re-link this recording to its meeting. Export it or delete it.");
    EXPECT_EQ(row.statusLabel(), "Can't be sent");

    // After a successful upload the row is no longer given up, so the reason goes; the label still
    // shows the refusal because remintRefusedAt stays set.
    item.upload = rowTestUpload(UploadPhase::uploaded);
    row = LibraryRow::make(item, 0, kRowNow, utc, {});
    EXPECT_EQ(row.reason, std::nullopt);
    EXPECT_EQ(row.statusLabel(), "Can't be sent");

    // Starting from a new item drops the refusal and the upload set above, leaving the parked
    // report as the sole cause.
    item = rowTestItem();
    item.report = AvailabilityReportState{.attempts = 3, .parkedQuietAt = kRowNow - 1h};
    EXPECT_EQ(LibraryRow::make(item, 0, kRowNow, utc, {}).reason,
              "Orvik never answered which computer should send it");
}

// durationSeconds is still 32 minutes here, yet the row has no end: a length is not turned into an
// end time while the capture is in flight.
TEST(LibraryRow, ACaptureInFlightHasNoEndUntilRecoveryJudgesIt) {
    const auto utc = *ZoneCalendar::named("UTC");
    auto item = rowTestItem();
    item.isFinalized = false;
    auto row = LibraryRow::make(item, 0, kRowNow, utc, {});
    EXPECT_TRUE(row.isInFlight);
    EXPECT_EQ(row.endedAt, std::nullopt);
    // isFinalized stays false; the recovery outcome by itself takes the row out of flight.
    item.recovery = RecoveryOutcome::unuploadable;
    EXPECT_FALSE(LibraryRow::make(item, 0, kRowNow, utc, {}).isInFlight);
}

}  // namespace
}  // namespace ruzovired
