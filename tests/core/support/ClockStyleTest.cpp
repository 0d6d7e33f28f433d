/*
 * Tests how clock readings and time ranges are written in twelve-hour and twenty-four-hour style,
 * and where the style comes from. A locale name gives a cycle, a cycle passed in settles the text
 * of one reading, and a pinned cycle serves calls that pass none. The pin outlasts single calls,
 * so scoped pins have to nest and leave the earlier state behind.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/ScopedHourCycle.h"
#include "support/ClockStyle.h"

namespace ruzovired {
namespace {

using testing::ScopedHourCycle;

// 2026-03-03 at the given wall-clock hour and minute.
std::chrono::sys_seconds clockStyleWall(int hour, int minute) {
    // The wall reading goes straight into sys_seconds without a zone conversion, so the expected
    // texts depend on no zone.
    return std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) + std::chrono::hours(hour) +
           std::chrono::minutes(minute);
}

TEST(ClockStyle, EachLocaleReadsTheCycleItsPeopleUse) {
    struct Case {
        const char* locale;
        HourCycle cycle;
    };
    const std::vector<Case> locales{
        {"en_US", HourCycle::twelve},     {"en_US_POSIX", HourCycle::twelve},
        {"en_GB", HourCycle::twentyFour}, {"de_DE", HourCycle::twentyFour},
        {"fr_CA", HourCycle::twentyFour}, {"ja_JP", HourCycle::twentyFour},
        {"en_AU", HourCycle::twelve},     {"ko_KR", HourCycle::twelve},
    };
    for (const auto& c : locales) {
        EXPECT_EQ(ClockStyle::ofLocale(c.locale), c.cycle) << c.locale;
    }
}

TEST(ClockStyle, ReadingsAndRangesKeepOneStyle) {
    struct Case {
        const char* name;
        HourCycle cycle;
        std::chrono::sys_seconds from;
        std::chrono::sys_seconds to;
        const char* time;
        const char* range;
    };
    // A twelve-hour range writes AM or PM once when both ends share it, as in 3:50 to 4:20 AM, and
    // twice when it crosses noon. Hour 0 reads as 12, and only the twenty-four-hour form pads the
    // hour, 3 becoming 03.
    const std::vector<Case> cases{
        {"morning, twelve", HourCycle::twelve, clockStyleWall(3, 50), clockStyleWall(4, 20), "3:50 AM",
         "3:50 \u2013 4:20 AM"},
        {"across noon, twelve", HourCycle::twelve, clockStyleWall(11, 30), clockStyleWall(12, 15), "11:30 AM",
         "11:30 AM \u2013 12:15 PM"},
        {"midnight, twelve", HourCycle::twelve, clockStyleWall(0, 5), clockStyleWall(0, 35), "12:05 AM",
         "12:05 \u2013 12:35 AM"},
        {"morning, twenty-four", HourCycle::twentyFour, clockStyleWall(3, 50), clockStyleWall(4, 20), "03:50",
         "03:50 \u2013 04:20"},
        {"across noon, twenty-four", HourCycle::twentyFour, clockStyleWall(11, 30), clockStyleWall(12, 15),
         "11:30", "11:30 \u2013 12:15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClockStyle::time(c.from, c.cycle), c.time);
        EXPECT_EQ(ClockStyle::range(c.from, c.to, c.cycle), c.range);
    }
}

TEST(ClockStyle, APinnedCycleIsTheCurrentOneUntilItIsLifted) {
    // A pin may already be set here, so the end compares with this value and not with an unpinned
    // state.
    const auto before = ClockStyle::pinned();
    {
        const ScopedHourCycle twelve(HourCycle::twelve);
        EXPECT_EQ(ClockStyle::current(), HourCycle::twelve);
        EXPECT_EQ(ClockStyle::time(clockStyleWall(15, 0)), "3:00 PM");
        {
            const ScopedHourCycle twentyFour(HourCycle::twentyFour);
            EXPECT_EQ(ClockStyle::time(clockStyleWall(15, 0)), "15:00");
        }
        // The inner scope must give back the twelve it covered, not clear the pin.
        EXPECT_EQ(ClockStyle::pinned(), HourCycle::twelve);
    }
    EXPECT_EQ(ClockStyle::pinned(), before);
}

}  // namespace
}  // namespace ruzovired
