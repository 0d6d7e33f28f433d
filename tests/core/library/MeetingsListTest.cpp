/*
 * Pins what the meetings list makes of library rows: day sections, titles, time texts, status,
 * detail parts, menus and the offline or first-sync phase. Most tests are tables: meetingsRow
 * builds a plain analysed row, the case changes the fields it is about, and a loop compares the
 * result with the expected value. The current time and the zone are passed in, so results do not
 * hang on the machine's clock. Sections and menu items are flattened into strings before they are
 * compared with a table.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <date/date.h>

#include "common/ScopedHourCycle.h"
#include "library/LibraryRow.h"
#include "library/MeetingsList.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Instant = MeetingsList::Instant;

// The lookup's result is dereferenced unchecked, so the name must be a zone that ZoneCalendar
// knows.
ZoneCalendar meetingsZone(const char* name) {
    return *ZoneCalendar::named(name);
}

// The instant a zone's clocks read the given wall time.
Instant meetingsWall(const ZoneCalendar& zone, int year, unsigned month, unsigned day, int hour, int minute) {
    // A day outside the month is accepted: the clock-change test asks for 0 November, which counts
    // back to 31 October.
    const date::sys_days days = date::year{year} / date::month{month} / date::day{day};
    // The wall time travels as sys_seconds without being UTC yet; zone.instant applies the offset.
    // 09:00 on 3 March 2026 in Berlin goes in as 09:00 and comes out as 08:00 UTC.
    return zone.instant(std::chrono::sys_seconds(days) + std::chrono::hours(hour) +
                        std::chrono::minutes(minute));
}

// Analysed rows have no quiet status, so a status shows up only when a test sets another one or
// the in-flight flag.
LibraryRow meetingsRow(const std::string& title, std::optional<Instant> createdAt = std::nullopt) {
    // The counter outlives the call, so rows get different ids even when their titles match.
    static int counter = 0;
    ++counter;
    // Room for 36 characters and the terminating zero; %012d pads the counter to the last group's
    // twelve digits.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", counter);
    return LibraryRow{.id = *Uuid::parse(text),
                      .title = title,
                      .status = LibraryRowStatus::analysed,
                      .createdAt = createdAt};
}

// Gives lines such as "Today (0)" or "Sunday 1 Mar (1)". The joined line does not show where the
// title ends and the date text begins.
std::vector<std::string> meetingsDayTitles(const std::vector<MeetingsList::Day>& days) {
    std::vector<std::string> titles;
    for (const auto& day : days) {
        titles.push_back(day.title + (day.dateText ? " " + *day.dateText : "") + " (" +
                         std::to_string(day.entries.size()) + ")");
    }
    return titles;
}

// Now is Wednesday 4 March 2026 in Berlin. Once there is a row, Today gets a section even if it
// stays empty, at its place in the newest-first order: after 5 March and before 3 March. The year
// is written out for 30 December 2025 because it differs from now's year.
TEST(MeetingsListSections, DaysAreGroupedNewestFirstWithTodayAlwaysPresent) {
    const auto berlin = meetingsZone("Europe/Berlin");
    const auto now = meetingsWall(berlin, 2026, 3, 4, 15, 0);
    struct Case {
        const char* name;
        std::vector<LibraryRow> rows;
        std::vector<std::string> days;
    };
    const std::vector<Case> cases{
        {"no rows give no days", {}, {}},
        {"rows only from earlier days put an empty Today first",
         {meetingsRow("a", meetingsWall(berlin, 2026, 3, 3, 9, 0)),
          meetingsRow("b", meetingsWall(berlin, 2026, 3, 1, 9, 0))},
         {"Today (0)", "Yesterday (1)", "Sunday 1 Mar (1)"}},
        {"a row dated tomorrow comes before Today under its weekday",
         {meetingsRow("a", meetingsWall(berlin, 2026, 3, 5, 9, 0)),
          meetingsRow("b", meetingsWall(berlin, 2026, 3, 4, 9, 0))},
         {"Thursday 5 Mar (1)", "Today (1)"}},
        {"only undated rows give Today and Undated",
         {meetingsRow("a"), meetingsRow("b")},
         {"Today (0)", "Undated (2)"}},
        {"a day of last year carries its year",
         {meetingsRow("a", meetingsWall(berlin, 2025, 12, 30, 9, 0))},
         {"Today (0)", "Tuesday 30 Dec 2025 (1)"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meetingsDayTitles(MeetingsList::sections(c.rows, now, berlin)), c.days) << c.name;
    }
}

// Both ties are at 09:00 and "later" is at 11:00, so the sort must be stable to keep "first tie"
// ahead of "second tie". The undated rows are mixed in among them and must come out in a last
// section, in input order.
TEST(MeetingsListSections, EntriesAreNewestFirstAndTiesKeepTheirInputOrder) {
    const auto zone = meetingsZone("America/New_York");
    const auto now = meetingsWall(zone, 2026, 3, 4, 18, 0);
    const auto nine = meetingsWall(zone, 2026, 3, 4, 9, 0);
    const std::vector<LibraryRow> rows{meetingsRow("first tie", nine), meetingsRow("undated one"),
                                       meetingsRow("later", nine + 2h), meetingsRow("second tie", nine),
                                       meetingsRow("undated two")};
    const auto days = MeetingsList::sections(rows, now, zone);
    ASSERT_EQ(days.size(), 2U);
    std::vector<std::string> today;
    for (const auto& entry : days[0].entries) {
        today.push_back(entry.title);
    }
    EXPECT_EQ(today, (std::vector<std::string>{"later", "first tie", "second tie"}));
    ASSERT_EQ(days[1].entries.size(), 2U);
    EXPECT_EQ(days[1].entries[0].title, "undated one");
    EXPECT_EQ(days[1].entries[1].title, "undated two");
    // Without a date there is no start to make the id from, so a fixed word takes its place.
    EXPECT_EQ(days[1].id(), "undated");
}

// Sections must follow the calendar and not steps of 24 hours. In Berlin 29 March 2026 runs from
// 23:00 UTC on the 28th to 22:00 UTC on the 29th, just 23 hours, while 25 October has 25.
TEST(MeetingsListSections, DaysGroupRightAcrossBothZonesClockChanges) {
    struct Case {
        const char* name;
        const char* zone;
        int year;
        unsigned month;
        unsigned day;
    };
    // Each change day: a row just after midnight and one late in the evening share one section,
    // and the day before and after stay apart.
    const std::vector<Case> changeDays{
        {"Berlin springs forward", "Europe/Berlin", 2026, 3, 29},
        {"Berlin falls back", "Europe/Berlin", 2026, 10, 25},
        {"New York springs forward", "America/New_York", 2026, 3, 8},
        {"New York falls back", "America/New_York", 2026, 11, 1},
    };
    for (const auto& c : changeDays) {
        const auto zone = meetingsZone(c.zone);
        // Noon on the following day makes the change day Yesterday and the day before it the third
        // section.
        const auto now = meetingsWall(zone, c.year, c.month, c.day + 1, 12, 0);
        const std::vector<LibraryRow> rows{
            meetingsRow("late", meetingsWall(zone, c.year, c.month, c.day, 23, 30)),
            meetingsRow("early", meetingsWall(zone, c.year, c.month, c.day, 0, 15)),
            meetingsRow("before", meetingsWall(zone, c.year, c.month, c.day - 1, 23, 45)),
        };
        const auto days = MeetingsList::sections(rows, now, zone);
        ASSERT_EQ(days.size(), 3U) << c.name;
        EXPECT_EQ(days[0].title, "Today") << c.name;
        EXPECT_EQ(days[1].title, "Yesterday") << c.name;
        EXPECT_EQ(days[1].entries.size(), 2U) << c.name;
        // The section's date is local midnight, taken with the offset in force before the clocks
        // change that night.
        EXPECT_EQ(days[1].date, meetingsWall(zone, c.year, c.month, c.day, 0, 0)) << c.name;
        EXPECT_EQ(days[2].entries.size(), 1U) << c.name;
    }
}

// The id counts seconds since 1970 with at least one digit after the point: whole seconds end in
// .0, half a second in .5. Times before 1970 keep their minus sign.
TEST(MeetingsListSections, TheDayIdIsTheShortestDecimalOfItsStart) {
    MeetingsList::Day day{.date = Instant(1759968000s), .title = "Today", .dateText = {}, .entries = {}};
    EXPECT_EQ(day.id(), "1759968000.0");
    day.date = Instant(1759968000s) + 500ms;
    EXPECT_EQ(day.id(), "1759968000.5");
    day.date = Instant(-86400s);
    EXPECT_EQ(day.id(), "-86400.0");
}

// An unreadable row gets a fixed text whatever its title. Otherwise a blank or placeholder title
// becomes a call named by its time, and a company prefix is cut when it matches the trimmed
// company name exactly and a dash follows. The dash may be a hyphen, an en dash or an em dash, and
// blanks around the rest go too: "Acme -  Review " becomes "Review".
TEST(MeetingsListTitles, TitlesAreCleanedOfPlaceholdersAndCompanyPrefixes) {
    // The expected texts are in twelve-hour form, so this object has to stay alive until the last
    // call.
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    const auto berlin = meetingsZone("Europe/Berlin");
    const auto tuesday = meetingsWall(berlin, 2026, 3, 3, 14, 5);
    struct Case {
        const char* name;
        std::string title;
        std::optional<Instant> createdAt;
        std::optional<std::string> company;
        LibraryRowStatus status;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a placeholder with a time becomes a call",
         "Recording",
         tuesday,
         {},
         LibraryRowStatus::analysed,
         "Call \u00b7 Tue 3 Mar, 2:05 PM"},
        {"the untitled placeholder too",
         "Untitled recording",
         tuesday,
         {},
         LibraryRowStatus::sent,
         "Call \u00b7 Tue 3 Mar, 2:05 PM"},
        {"blanks only too", " \n ", tuesday, {}, LibraryRowStatus::sent, "Call \u00b7 Tue 3 Mar, 2:05 PM"},
        {"a placeholder without a time stays",
         "Recording",
         std::nullopt,
         {},
         LibraryRowStatus::sent,
         "Recording"},
        {"placeholder match is case-sensitive",
         "recording",
         tuesday,
         {},
         LibraryRowStatus::sent,
         "recording"},
        {"the company prefix goes", "Acme \u2014 Weekly sync", tuesday, " Acme ", LibraryRowStatus::analysed,
         "Weekly sync"},
        {"a prefix of another case stays", "acme \u2014 Weekly sync", tuesday, "Acme",
         LibraryRowStatus::analysed, "acme \u2014 Weekly sync"},
        {"the name alone stays", "Acme", tuesday, "Acme", LibraryRowStatus::analysed, "Acme"},
        {"a hyphen and trailing blanks", "Acme -  Review ", tuesday, "Acme", LibraryRowStatus::analysed,
         "Review"},
        {"an en dash", "Acme \u2013 Plan", tuesday, "Acme", LibraryRowStatus::analysed, "Plan"},
        {"nothing after the dash", "Acme \u2014 ", tuesday, "Acme", LibraryRowStatus::analysed, ""},
        {"a blank company changes nothing", "Acme \u2014 x", tuesday, "  ", LibraryRowStatus::analysed,
         "Acme \u2014 x"},
        {"an unreadable row", "Acme \u2014 x", tuesday, "Acme", LibraryRowStatus::unreadable,
         "Unreadable recording"},
    };
    for (const auto& c : cases) {
        auto row = meetingsRow(c.title, c.createdAt);
        row.companyName = c.company;
        row.status = c.status;
        EXPECT_EQ(MeetingsList::title(row, berlin), c.expected) << c.name;
    }
}

// Without a start the text is empty even if an end is known. When both ends share a marker it is
// written once, so 13:00 to 14:00 has a single PM, while 11:30 to 12:15 needs both AM and PM. A
// row in flight shows its start and leaves out its end.
TEST(MeetingsListTitles, TimeTextsShowRangesStartsAndNothingUndated) {
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    const auto zone = meetingsZone("America/New_York");
    struct Case {
        const char* name;
        std::optional<Instant> start;
        std::optional<Instant> end;
        bool inFlight;
        std::string expected;
    };
    const auto at = [&](int hour, int minute) { return meetingsWall(zone, 2026, 3, 4, hour, minute); };
    const std::vector<Case> cases{
        {"across noon both markers", at(11, 30), at(12, 15), false, "11:30 AM \u2013 12:15 PM"},
        {"within the afternoon one marker", at(13, 0), at(14, 0), false, "1:00 \u2013 2:00 PM"},
        {"no end", at(9, 5), std::nullopt, false, "9:05 AM"},
        {"in flight shows its start", at(9, 5), at(10, 0), true, "Started 9:05 AM"},
        {"no start no text", std::nullopt, at(10, 0), false, ""},
    };
    for (const auto& c : cases) {
        auto row = meetingsRow("x", c.start);
        row.endedAt = c.end;
        row.isInFlight = c.inFlight;
        EXPECT_EQ(MeetingsList::timeText(row, zone), c.expected) << c.name;
    }
}

// Being in flight outranks the status, so even an analysed row then records. For an upload given
// up, the flag passed to couldntSend is the opposite of isRemintRefused and decides between
// "Couldn't send" and "Can't be sent"; a missing reason becomes an empty string.
TEST(MeetingsListStatus, QuietStatusFollowsTheRowStatusAndFlight) {
    struct Case {
        const char* name;
        LibraryRowStatus status;
        bool inFlight;
        bool remintRefused;
        std::optional<std::string> reason;
        std::optional<MeetingsList::Status> expected;
        std::string label;
    };
    using S = MeetingsList::Status;
    const std::vector<Case> cases{
        {"in flight records whatever its status",
         LibraryRowStatus::analysed,
         true,
         false,
         {},
         S::recording(),
         "Recording"},
        {"analysed is quiet", LibraryRowStatus::analysed, false, false, {}, std::nullopt, ""},
        {"unreadable is quiet", LibraryRowStatus::unreadable, false, false, {}, std::nullopt, ""},
        {"pending processes",
         LibraryRowStatus::pendingUpload,
         false,
         false,
         {},
         S::processing(),
         "Processing\u2026"},
        {"sent processes", LibraryRowStatus::sent, false, false, {}, S::processing(), "Processing\u2026"},
        {"given up without a reason",
         LibraryRowStatus::uploadGivenUp,
         false,
         false,
         {},
         S::couldntSend("", true),
         "Couldn't send"},
        {"given up and refused", LibraryRowStatus::uploadGivenUp, false, true, "gone",
         S::couldntSend("gone", false), "Can't be sent"},
    };
    for (const auto& c : cases) {
        auto row = meetingsRow("x");
        row.status = c.status;
        row.isInFlight = c.inFlight;
        row.isRemintRefused = c.remintRefused;
        row.reason = c.reason;
        const auto status = MeetingsList::quietStatus(row);
        EXPECT_EQ(status, c.expected) << c.name;
        // A quiet row has no status to ask for a label, so the table gives it an empty one.
        EXPECT_EQ(status ? std::string(status->label()) : "", c.label) << c.name;
    }
}

// The id becomes a query value, so characters with a meaning in a URL must be escaped: a bare &
// would start another parameter, # would begin the fragment, and + may be read back as a space.
// The marks - . _ ~ pass unchanged.
TEST(MeetingsListTexts, WebPathsEncodeTheMeetingIdAsOneValue) {
    const std::vector<std::pair<const char*, const char*>> ids{
        {"a b&c#d", "/calendar?meeting=a%20b%26c%23d"},
        {"m_1-2.x~", "/calendar?meeting=m_1-2.x~"},
        {"a+b", "/calendar?meeting=a%2Bb"},
    };
    for (const auto& [id, path] : ids) {
        EXPECT_EQ(MeetingsList::orvikPath(id), path) << id;
    }
    EXPECT_EQ(MeetingsList::sizeOnThisMac("12 MB"), "12 MB on this computer");
}

// Parts keep a fixed order: status, company, deal, calendar. For an internal row the tag follows
// the company and the deal is left out. The calendar note needs a row with neither a status nor a
// company name.
TEST(MeetingsListDetail, PartsComeInOrderFromTheRowsFacts) {
    using M = MeetingsList;
    struct Case {
        const char* name;
        LibraryRow row;
        std::vector<M::DetailPart> expected;
    };
    auto plain = meetingsRow("x");
    auto internal = meetingsRow("x");
    internal.isInternal = true;
    internal.dealName = "Deal";
    internal.companyName = "Acme";
    auto offCalendar = meetingsRow("x");
    offCalendar.isOffCalendar = true;
    // Both variants are copied after isOffCalendar is set, so they differ from the row with the
    // note in a single field.
    auto offCalendarProcessing = offCalendar;
    offCalendarProcessing.status = LibraryRowStatus::sent;
    auto offCalendarCompany = offCalendar;
    // A set but empty name counts as a company here and yields a CompanyPart, although
    // MeetingsList::mark treats the same value as no company.
    offCalendarCompany.companyName = "";
    auto colourOnly = meetingsRow("x");
    colourOnly.calendarName = "Work";
    colourOnly.calendarColorHex = "#112233";
    auto full = meetingsRow("x");
    full.status = LibraryRowStatus::uploadGivenUp;
    full.reason = "offline";
    full.companyName = "Acme";
    full.dealName = "Renewal";
    full.dealStage = "Won";
    full.calendarId = "cal-1";
    full.calendarName = "Work";
    full.calendarColorHex = "#112233";
    full.calendarOnlyMe = true;
    const std::vector<Case> cases{
        {"nothing known gives nothing", plain, {}},
        {"internal shows the tag and no deal", internal, {M::CompanyPart{"Acme"}, M::InternalTagPart{}}},
        {"off the calendar gets the note", offCalendar, {M::NotePart{"Not on your calendar"}}},
        {"a status keeps the note away", offCalendarProcessing, {M::Status::processing()}},
        {"an empty company keeps the note away", offCalendarCompany, {M::CompanyPart{""}}},
        {"a calendar needs its id", colourOnly, {}},
        {"everything in order",
         full,
         {M::Status::couldntSend("offline", true), M::CompanyPart{"Acme"}, M::DealPart{"Renewal", "Won"},
          M::CalendarPart{"Work", "#112233", true}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(M::detail(c.row), c.expected) << c.name;
    }
}

// The hash multiplies by 31 and adds the next UTF-16 unit. As 31 leaves 1 when divided by 6, a
// seed too short to wrap gives the sum of its units modulo 6: Acme is 65 + 99 + 109 + 101 = 374,
// which leaves 2. Unicode forms are not unified: the composed letter (233) gives 5, while e with a
// combining accent (101 + 769) gives 0.
TEST(MeetingsListDetail, RampIndexesAndToDoTexts) {
    const std::vector<std::pair<const char*, int>> seeds{
        {"", 0}, {"Acme", 2}, {"acme", 4}, {"Contoso", 1}, {"\u00e9", 5}, {"e\u0301", 0},
    };
    for (const auto& [seed, index] : seeds) {
        EXPECT_EQ(MeetingsList::identityRampIndex(seed), index) << seed;
    }
    // Zero and negative counts are treated like an unknown one and give no text, so "0 to-dos"
    // does not appear.
    const std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::string>>> counts{
        {std::nullopt, std::nullopt},
        {0, std::nullopt},
        {-2, std::nullopt},
        {1, "1 to-do"},
        {12, "12 to-dos"},
    };
    for (const auto& [count, text] : counts) {
        // -99 just labels the case without a count in a failure message.
        EXPECT_EQ(MeetingsList::todoText(count), text) << count.value_or(-99);
    }
}

// Flags and accessory are appended in a fixed order, as in "Delete recording… [red]". An empty
// line in a table stands for an item with an empty title that is enabled, not destructive and
// without an accessory.
std::vector<std::string> meetingsMenuSummary(const std::vector<MeetingsList::MenuItem>& items) {
    std::vector<std::string> lines;
    for (const auto& item : items) {
        lines.push_back(item.title + (item.isEnabled ? "" : " [off]") + (item.isDestructive ? " [red]" : "") +
                        (item.accessory ? " " + *item.accessory : ""));
    }
    return lines;
}

// Play and Stop share one slot, chosen by the playing flag. Stop stays enabled even on a row that
// could not start playing, so running playback can be ended. A row in flight has neither delete
// item and cannot export.
TEST(MeetingsListMenu, ItemsFollowTheRowsStateAndPlayback) {
    struct Case {
        const char* name;
        LibraryRow row;
        bool playing;
        std::vector<std::string> expected;
    };
    auto full = meetingsRow("x");
    full.meetingId = "m1";
    full.meetingExternalId = "e1";
    full.transcriptBytes = 10;
    full.sizeText = "3 MB";
    // The copy keeps transcriptBytes, so the transcript item is absent because of the flight and
    // not for want of a transcript.
    auto inFlight = full;
    inFlight.isInFlight = true;
    // This row also lacks both meeting ids, so its disabled Open and Hide items do not show which
    // of the two facts disables them.
    auto unreadable = meetingsRow("x");
    unreadable.status = LibraryRowStatus::unreadable;
    unreadable.sizeText = "1 KB";
    // transcriptBytes stays unset here, which is why the expected menu has no transcript item.
    auto noExternal = meetingsRow("x");
    noExternal.meetingId = "m1";
    noExternal.sizeText = "1 KB";
    const std::vector<Case> cases{
        {"a finished row offers everything",
         full,
         false,
         {"Open in Orvik \u2197", "Hide from Orvik", "Play recording", "Export audio\u2026",
          "Delete transcript\u2026", "", "3 MB on this computer [off]", "Delete recording\u2026 [red]"}},
        {"a row in flight has six items",
         inFlight,
         true,
         {"Open in Orvik \u2197", "Hide from Orvik", "Stop", "Export audio\u2026 [off]", "",
          "3 MB on this computer [off]"}},
        {"a playing unreadable row can stop",
         unreadable,
         true,
         {"Open in Orvik [off] \u2197", "Hide from Orvik [off]", "Stop", "Export audio\u2026 [off]", "",
          "1 KB on this computer [off]", "Delete recording\u2026 [red]"}},
        {"an unreadable row cannot play",
         unreadable,
         false,
         {"Open in Orvik [off] \u2197", "Hide from Orvik [off]", "Play recording [off]",
          "Export audio\u2026 [off]", "", "1 KB on this computer [off]", "Delete recording\u2026 [red]"}},
        {"no external id only stops hiding",
         noExternal,
         false,
         {"Open in Orvik \u2197", "Hide from Orvik [off]", "Play recording", "Export audio\u2026", "",
          "1 KB on this computer [off]", "Delete recording\u2026 [red]"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meetingsMenuSummary(MeetingsList::menuItems(c.row, c.playing)), c.expected) << c.name;
    }
}

// Offline comes first, whether or not a poll has happened. First sync needs at least one row, no
// poll yet and no row with enrichedAt; the remaining cases are normal.
TEST(MeetingsListPhase, OfflineBeatsFirstSyncAndNamesHowFreshTheNamesAre) {
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    const auto berlin = meetingsZone("Europe/Berlin");
    const auto now = meetingsWall(berlin, 2026, 3, 4, 18, 0);
    auto bare = meetingsRow("bare", now - 1h);
    auto today = meetingsRow("today", now - 1h);
    // A time on the same day as now is shown bare, while 15:42 two days earlier gets its weekday
    // and date. With both rows present the latest enrichedAt wins, although the older row is
    // listed first.
    today.enrichedAt = meetingsWall(berlin, 2026, 3, 4, 15, 42);
    auto earlier = meetingsRow("earlier", now - 30h);
    earlier.enrichedAt = meetingsWall(berlin, 2026, 3, 2, 15, 42);
    using P = MeetingsList::Phase;
    struct Case {
        const char* name;
        std::vector<LibraryRow> rows;
        bool everPolled;
        bool offline;
        P expected;
        std::string banner;
    };
    const std::vector<Case> cases{
        {"offline without details", {bare}, false, true, P::offline(std::nullopt), "Offline"},
        {"offline with today's details",
         {earlier, today, bare},
         true,
         true,
         P::offline("3:42 PM"),
         "Offline \u00b7 names as of 3:42 PM"},
        {"offline with older details",
         {earlier, bare},
         true,
         true,
         P::offline("Mon 2 Mar, 3:42 PM"),
         "Offline \u00b7 names as of Mon 2 Mar, 3:42 PM"},
        {"never polled without details", {bare}, false, false, P::firstSync(), ""},
        {"never polled with some details", {bare, today}, false, false, P::normal(), ""},
        {"never polled and no rows", {}, false, false, P::normal(), ""},
        {"polled once", {bare}, true, false, P::normal(), ""},
    };
    for (const auto& c : cases) {
        const auto phase = MeetingsList::phase(c.rows, c.everPolled, c.offline, now, berlin);
        EXPECT_EQ(phase, c.expected) << c.name;
        // The banner belongs to the offline phase, so the empty banners of the other cases are not
        // compared.
        if (phase.kind == P::Kind::offline) {
            EXPECT_EQ(MeetingsList::offlineText(phase.asOf), c.banner) << c.name;
        }
    }
}

}  // namespace
}  // namespace ruzovired
