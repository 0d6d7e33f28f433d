/*
 * Pins down the texts the library shows for lengths, sizes, days and clock times, and the calendar
 * arithmetic behind its cut-offs. The tests compare tables of inputs with fixed literals. Instants
 * are built either straight from UTC dates or, through libraryFormatWall, from a wall-clock
 * reading in a given zone, and are then formatted through a ZoneCalendar, sometimes for another
 * zone. The zone, and "now" where it matters, come in as arguments, which lets the expected
 * strings stay constant.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "library/LibraryCutoff.h"
#include "library/LibraryFormat.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

// Seconds short of a full minute are dropped, not rounded: 3599 s is 59 whole minutes with 59 s
// over, so it reads 59 min and not 1 hr. A negative length reads like zero, and the minutes part
// disappears when it is zero after whole hours.
TEST(LibraryFormat, DurationsReadInWholeMinutesAndHours) {
    const std::vector<std::pair<std::int64_t, const char*>> cases{
        {-5, "0 min"},  {0, "0 min"},   {59, "0 min"},         {2700, "45 min"},     {3599, "59 min"},
        {3600, "1 hr"}, {7200, "2 hr"}, {5400, "1 hr 30 min"}, {5459, "1 hr 30 min"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(LibraryFormat::duration(seconds), text) << seconds;
    }
}

// The day must be taken after the zone conversion, not before it. 15:01 UTC on 31 December is
// 00:01 in Tokyo, nine hours ahead, so weekday, day and month all move on to Friday 1 January. In
// Berlin, one hour ahead in March, 13:05 UTC reads 14:05.
TEST(LibraryFormat, DayAndTimeReadInTheCalendarsZoneWithEnglishNames) {
    const struct {
        const char* name;
        const char* zone;
        std::chrono::sys_seconds instant;
        const char* text;
    } cases[] = {
        {"afternoon in Berlin", "Europe/Berlin",
         std::chrono::sys_days(std::chrono::year{2026} / 3 / 4) + std::chrono::hours(13) +
             std::chrono::minutes(5),
         "Wed 4 Mar, 14:05"},
        {"past midnight the next day", "Asia/Tokyo",
         std::chrono::sys_days(std::chrono::year{2026} / 12 / 31) + std::chrono::hours(15) +
             std::chrono::minutes(1),
         "Fri 1 Jan, 00:01"},
        {"a single-digit hour keeps its zero", "UTC",
         std::chrono::sys_days(std::chrono::year{2025} / 7 / 20) + std::chrono::hours(9),
         "Sun 20 Jul, 09:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto calendar = ZoneCalendar::named(c.zone);
        // The next line dereferences the calendar, so a zone that cannot be found has to end the
        // test here.
        ASSERT_TRUE(calendar);
        EXPECT_EQ(LibraryFormat::dayAndTime(c.instant, *calendar), c.text);
    }
}

TEST(LibraryFormat, ClockTimesAndDaysReadInTheCalendarsZone) {
    // 2026-03-03 23:30 UTC: already the 4th in Berlin, still the 3rd in New York.
    const auto instant = std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) + std::chrono::hours(23) +
                         std::chrono::minutes(30);
    struct Case {
        const char* zone;
        const char* clock;
        const char* dayAndTime;
    };
    const std::vector<Case> zones{{"UTC", "23:30", "Tue 3 Mar, 23:30"},
                                  {"Europe/Berlin", "00:30", "Wed 4 Mar, 00:30"},
                                  {"America/New_York", "18:30", "Tue 3 Mar, 18:30"}};
    for (const auto& c : zones) {
        const auto calendar = ZoneCalendar::named(c.zone);
        ASSERT_TRUE(calendar) << c.zone;
        EXPECT_EQ(LibraryFormat::clockTime(instant, *calendar), c.clock) << c.zone;
        // Day and clock are checked from one instant, so a day taken in UTC beside an hour taken
        // in the zone would fail for Berlin.
        EXPECT_EQ(LibraryFormat::dayAndTime(instant, *calendar), c.dayAndTime) << c.zone;
    }
}

}  // namespace
}  // namespace ruzovired

namespace ruzovired {
namespace {

using LibraryFormatInstant = std::chrono::system_clock::time_point;

// Turns a wall-clock reading in the calendar's zone into an instant. The sum only carries the
// local digits; calendar.instant applies the offset valid on that date. Noon on 31 March 2024 in
// Berlin, two hours ahead by then, becomes 10:00 UTC.
LibraryFormatInstant libraryFormatWall(const ZoneCalendar& calendar, std::chrono::year_month_day day,
                                       int hour, int minute) {
    return calendar.instant(std::chrono::sys_days(day) + std::chrono::hours(hour) +
                            std::chrono::minutes(minute));
}

TEST(LibraryFormat, SizesReadInDecimalUnitsWithoutASpuriousDecimal) {
    const std::vector<std::pair<std::int64_t, const char*>> sizes{
        {-5, "0 B"},
        {0, "0 B"},
        {999, "999 B"},
        {1'000, "1 KB"},
        {1'500, "2 KB"},
        {2'500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1000 KB"},
        {999'999, "1000 KB"},
        {1'000'000, "1 MB"},
        {1'250'000, "1.2 MB"},
        {1'350'000, "1.4 MB"},
        {1'999'999, "2 MB"},
        {2'000'000, "2 MB"},
        {999'950'000, "1000 MB"},
        {999'999'999, "1000 MB"},
        {1'000'000'000, "1 GB"},
        {40'000'000'000, "40 GB"},
    };
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(LibraryFormat::size(bytes), text) << bytes;
    }
}

// No day unit takes over at 86'400 s, which stays 24 hr. 3'659 s is one hour and 59 s, one second
// short of showing a minute, while 7'500 s is two hours and 300 s, so 5 min.
TEST(LibraryFormat, HoursAreNeverCappedAndMinutesTruncate) {
    const std::vector<std::pair<std::int64_t, const char*>> durations{
        {3'659, "1 hr"}, {3'660, "1 hr 1 min"}, {7'500, "2 hr 5 min"}, {86'400, "24 hr"}};
    for (const auto& [seconds, text] : durations) {
        EXPECT_EQ(LibraryFormat::duration(seconds), text) << seconds;
    }
}

// Today and Yesterday go by calendar date, not by elapsed hours: 23:59 on the 30th is only 11
// hours and 1 minute before noon on the 31st, since the night lost an hour, yet it reads
// Yesterday. Two days back and tomorrow both take the form with weekday and date.
TEST(LibraryFormat, TimestampsNameTodayAndYesterdayByTheCalendarsDaysAcrossAClockChange) {
    // Berlin moved its clocks forward in the night to Sunday 31 March 2024.
    const auto berlin = *ZoneCalendar::named("Europe/Berlin");
    const auto now = libraryFormatWall(berlin, std::chrono::year{2024} / 3 / 31, 12, 0);
    const struct {
        const char* name;
        LibraryFormatInstant instant;
        const char* text;
    } cases[] = {
        {"midnight today", libraryFormatWall(berlin, std::chrono::year{2024} / 3 / 31, 0, 0), "Today, 00:00"},
        {"the last minute of yesterday", libraryFormatWall(berlin, std::chrono::year{2024} / 3 / 30, 23, 59),
         "Yesterday, 23:59"},
        {"two days ago", libraryFormatWall(berlin, std::chrono::year{2024} / 3 / 29, 8, 30),
         "Fri 29 Mar, 08:30"},
        {"tomorrow", libraryFormatWall(berlin, std::chrono::year{2024} / 4 / 1, 9, 0), "Mon 1 Apr, 09:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryFormat::timestamp(c.instant, now, berlin), c.text);
    }
    // The same instant is still yesterday evening in New York.
    const auto newYork = *ZoneCalendar::named("America/New_York");
    // 03:00 UTC is 23:00 on the 30th in New York and 05:00 on the 31st in Berlin. The instant an
    // hour earlier therefore reads 22:00 and 04:00, and is Today in both, because "now" is
    // converted to the same zone as the row.
    const auto utcNow = std::chrono::sys_days(std::chrono::year{2024} / 3 / 31) + std::chrono::hours(3);
    EXPECT_EQ(LibraryFormat::timestamp(utcNow - std::chrono::hours(1), utcNow, newYork), "Today, 22:00");
    EXPECT_EQ(LibraryFormat::timestamp(utcNow - std::chrono::hours(1), utcNow, berlin), "Today, 04:00");
}

// Unlike dayAndTime, this form has no weekday; the hour is still padded to two digits, the day of
// the month is not.
TEST(LibraryFormat, DaysOfUnreadableRowsReadDayMonthAndClock) {
    const auto utc = *ZoneCalendar::named("UTC");
    EXPECT_EQ(LibraryFormat::day(libraryFormatWall(utc, std::chrono::year{2026} / 3 / 3, 9, 5), utc),
              "3 Mar, 09:05");
}

// Day cut-offs count single days, so 30 back from 15 March 2024 crosses the leap day and lands on
// 14 February. Month and year cut-offs keep the day number and clamp it: six months before 31
// August would be 31 February, which becomes the 29th in 2024 and the 28th in 2025.
TEST(LibraryFormat, CutoffAnchorsCountBackInTheCalendarAndClampMonthEnds) {
    const auto utc = *ZoneCalendar::named("UTC");
    const struct {
        const char* name;
        LibraryCutoff cutoff;
        std::chrono::year_month_day from;
        std::chrono::year_month_day anchor;
    } cases[] = {
        {"thirty days", LibraryCutoff::days30, std::chrono::year{2024} / 3 / 15,
         std::chrono::year{2024} / 2 / 14},
        {"ninety days", LibraryCutoff::days90, std::chrono::year{2024} / 3 / 31,
         std::chrono::year{2024} / 1 / 1},
        {"six months from the 31st of August", LibraryCutoff::months6, std::chrono::year{2024} / 8 / 31,
         std::chrono::year{2024} / 2 / 29},
        {"six months in a common year", LibraryCutoff::months6, std::chrono::year{2025} / 8 / 31,
         std::chrono::year{2025} / 2 / 28},
        {"a year from the 29th of February", LibraryCutoff::year1, std::chrono::year{2024} / 2 / 29,
         std::chrono::year{2023} / 2 / 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides use 10:30, so a cut-off that fell back to midnight would fail.
        EXPECT_EQ(cutoffDate(c.cutoff, libraryFormatWall(utc, c.from, 10, 30), utc),
                  libraryFormatWall(utc, c.anchor, 10, 30));
    }
    const std::vector<std::pair<LibraryCutoff, const char*>> labels{{LibraryCutoff::days30, "30 days"},
                                                                    {LibraryCutoff::days90, "90 days"},
                                                                    {LibraryCutoff::months6, "6 months"},
                                                                    {LibraryCutoff::year1, "1 year"}};
    for (const auto& [cutoff, text] : labels) {
        EXPECT_EQ(cutoffLabel(cutoff), text);
        // The round trip through the raw value also fails if two of these cut-offs share one.
        EXPECT_EQ(fromRawValue<LibraryCutoff>(rawValue(cutoff)), cutoff);
    }
}

// 09:00 in Berlin is 07:00 UTC on 15 April but 08:00 UTC on 16 March, before the clocks changed.
// The span is thus 719 hours; subtracting a flat 720 would give 08:00 on the wall clock.
TEST(LibraryFormat, ACutoffAcrossAClockChangeKeepsTheWallClockReading) {
    const auto berlin = *ZoneCalendar::named("Europe/Berlin");
    const auto now = libraryFormatWall(berlin, std::chrono::year{2024} / 4 / 15, 9, 0);
    EXPECT_EQ(cutoffDate(LibraryCutoff::days30, now, berlin),
              libraryFormatWall(berlin, std::chrono::year{2024} / 3 / 16, 9, 0));
}

}  // namespace
}  // namespace ruzovired
