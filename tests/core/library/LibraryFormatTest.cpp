#include <gtest/gtest.h>

#include <chrono>

#include "library/LibraryFormat.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

TEST(LibraryFormat, DurationsReadInWholeMinutesAndHours) {
    const std::vector<std::pair<std::int64_t, const char*>> cases{
        {-5, "0 min"},  {0, "0 min"},   {59, "0 min"},         {2700, "45 min"},     {3599, "59 min"},
        {3600, "1 hr"}, {7200, "2 hr"}, {5400, "1 hr 30 min"}, {5459, "1 hr 30 min"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(LibraryFormat::duration(seconds), text) << seconds;
    }
}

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
        EXPECT_EQ(LibraryFormat::dayAndTime(instant, *calendar), c.dayAndTime) << c.zone;
    }
}

}  // namespace
}  // namespace ruzovired
