/*
 * Checks how calendar options are derived from library rows and how chosen options narrow those
 * rows. Two small builders make the rows and calendars, and each test hands them to
 * MeetingsCalendarOption and compares the values it gives back, so no widget is involved. An offer
 * needs a turned-on calendar with at least one row, and narrowing heeds a chosen id when it is
 * among the offers.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "library/meetings/MeetingsCalendarOption.h"
#include "settings/calendars/VisibleCalendarsState.h"

namespace ruzovired {
namespace {

LibraryRow optionTestRow(std::optional<std::string> calendarId, int index) {
    // Holds the 36 characters of a UUID and the terminating null. The index is padded to twelve
    // digits, so 1 ends the text with 000000000001.
    char text[37];
    std::snprintf(text, sizeof text, "10000000-0000-4000-8000-%012d", index);
    return LibraryRow{
        .id = *Uuid::parse(text), .title = "Row " + std::to_string(index), .calendarId = calendarId};
}

VisibleCalendar optionTestCalendar(const char* id, bool visible,
                                   CalendarSharing sharing = CalendarSharing::team) {
    return VisibleCalendar{.id = id,
                           .name = std::string("Cal ") + id,
                           .colorHex = "#112233",
                           .visible = visible,
                           .sharing = sharing};
}

TEST(MeetingsCalendarOptions, TurnedOnCalendarsWithRowsAreOfferedWithTheirCounts) {
    const std::vector<LibraryRow> rows{optionTestRow("work", 1), optionTestRow("home", 2),
                                       optionTestRow("work", 3), optionTestRow(std::nullopt, 4),
                                       optionTestRow("off", 5),  optionTestRow("work", 6)};
    const auto state = VisibleCalendarsState::listOf(
        {optionTestCalendar("home", true, CalendarSharing::onlyMe), optionTestCalendar("empty", true),
         optionTestCalendar("off", false), optionTestCalendar("work", true)});
    const auto offered = MeetingsCalendarOption::options(rows, state.turnedOn());
    // Work counts rows 1, 3 and 6, and home counts row 2. The calendar without rows, the one
    // turned off and row 4, which has no calendar, add nothing.
    EXPECT_EQ(offered, (std::vector<MeetingsCalendarOption>{{"home", "Cal home", "#112233", true, 1},
                                                            {"work", "Cal work", "#112233", false, 3}}));
    const std::vector<VisibleCalendarsState> noList{{VisibleCalendarsState::Kind::loading},
                                                    {VisibleCalendarsState::Kind::notConnected},
                                                    {VisibleCalendarsState::Kind::failed}};
    // States that carry no list have no turned-on calendars, so the same rows yield no offer.
    for (const auto& other : noList) {
        EXPECT_TRUE(MeetingsCalendarOption::options(rows, other.turnedOn()).empty());
    }
}

TEST(MeetingsCalendarOptions, NarrowingKeepsTheChosenOfferedCalendarsRows) {
    const std::vector<LibraryRow> rows{optionTestRow("work", 1), optionTestRow("home", 2),
                                       optionTestRow(std::nullopt, 3), optionTestRow("work", 4)};
    const std::vector<MeetingsCalendarOption> offered{{"home", "Home", {}, false, 1},
                                                      {"work", "Work", {}, false, 2}};
    struct Case {
        const char* name;
        std::set<std::string> chosen;
        std::vector<int> rows;
    };
    const std::vector<Case> cases{
        {"no choice shows every row", {}, {1, 2, 3, 4}},
        {"a choice no longer offered shows every row", {"gone"}, {1, 2, 3, 4}},
        {"one calendar drops rows without a calendar", {"work", "gone"}, {1, 4}},
        {"two calendars keep their order", {"home", "work"}, {1, 2, 4}},
    };
    for (const auto& c : cases) {
        std::vector<int> kept;
        // An id that is not offered is ignored: work with gone acts as work alone, and gone alone
        // acts as no choice.
        for (const auto& row : MeetingsCalendarOption::narrow(rows, c.chosen, offered)) {
            kept.push_back(std::stoi(row.get().title.substr(4)));
        }
        EXPECT_EQ(kept, c.rows) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
