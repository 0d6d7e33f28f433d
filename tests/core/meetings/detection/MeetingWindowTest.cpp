/*
 * Checks the time rule for when a meeting stops counting as under way. effectiveEnd works out that
 * moment from the start and the optional end, and hasEnded tells whether a given instant has
 * reached it. The instants are fixed, and the cases sit on the limit or one second before it,
 * because the limit itself already counts as ended.
 */
#include "meetings/detection/MeetingWindow.h"

#include <gtest/gtest.h>

namespace ruzovired {
namespace {

using namespace std::chrono;
using Instant = MeetingWindow::Instant;

const Instant kWindowStart = sys_days(year(2026) / 1 / 5) + hours(9);

TEST(MeetingWindow, AMeetingRunsUntilFiveMinutesAfterItsEndOrFourHoursWithoutOne) {
    struct Case {
        const char* name;
        std::optional<Instant> endsAt;
        Instant now;
        bool ended;
    };
    // In the last case an end at 08:00 for a 09:00 start gives 08:05, which has passed at 09:00.
    // The four-hour rule applies only when there is no end, not when the end is odd.
    const Case cases[] = {
        {"just before the grace runs out", kWindowStart + hours(1), kWindowStart + hours(1) + seconds(299),
         false},
        {"when the grace runs out", kWindowStart + hours(1), kWindowStart + hours(1) + seconds(300), true},
        {"without an end, just before four hours", std::nullopt, kWindowStart + hours(4) - seconds(1), false},
        {"without an end, at four hours", std::nullopt, kWindowStart + hours(4), true},
        {"an end before the start still counts", kWindowStart - hours(1), kWindowStart, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingWindow::hasEnded(kWindowStart, c.endsAt, c.now), c.ended) << c.name;
    }
    EXPECT_EQ(MeetingWindow::effectiveEnd(kWindowStart, std::nullopt), kWindowStart + seconds(14'400));
    EXPECT_EQ(MeetingWindow::effectiveEnd(kWindowStart, kWindowStart + hours(1)),
              kWindowStart + hours(1) + seconds(300));
}

TEST(MeetingWindow, EndsAtTheFifthMinuteAfterItsEndOrFourHoursAfterAStartWithoutOne) {
    const Instant ten = sys_days(year(2026) / 1 / 5) + hours(10);
    const Instant eleven = ten + hours(1);
    EXPECT_TRUE(MeetingWindow::hasEnded(ten, eleven, eleven + minutes(5)));
    EXPECT_FALSE(MeetingWindow::hasEnded(ten, eleven, eleven + minutes(5) - seconds(1)));
    EXPECT_TRUE(MeetingWindow::hasEnded(ten, std::nullopt, ten + hours(4)));
}

}  // namespace
}  // namespace ruzovired
