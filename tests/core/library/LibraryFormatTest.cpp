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
