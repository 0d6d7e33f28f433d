/*
 * Tests a wait that returns true when it runs to its end and false when a stop token cuts it
 * short, for the real sleeper and the manual one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>
#include <thread>

#include "support/SystemSleeper.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {
namespace {

TEST(SystemSleeper, ReturnsFalseAtOnceWhenAlreadyCancelled) {
    SystemSleeper sleeper;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(sleeper.sleep(3600, stop.get_token()));
}

TEST(SystemSleeper, AStopDuringALongWaitEndsItEarly) {
    SystemSleeper sleeper;
    std::stop_source stop;
    // The stop may come before or during the wait, and both must give false well within the hour.
    std::jthread canceller([&] { stop.request_stop(); });
    EXPECT_FALSE(sleeper.sleep(3600, stop.get_token()));
}

TEST(SystemSleeper, WaitsWithNothingToWaitForCompleteAtOnce) {
    SystemSleeper sleeper;
    // NaN compares false with everything, so it needs its own case beside zero and negative waits.
    for (double seconds : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(sleeper.sleep(seconds, std::stop_token{})) << seconds;
    }
}

TEST(ManualSleeper, RecordsEachWaitAndReportsCancellation) {
    ManualSleeper sleeper;
    std::stop_source stop;
    EXPECT_TRUE(sleeper.sleep(2, stop.get_token()));
    stop.request_stop();
    EXPECT_FALSE(sleeper.sleep(4, stop.get_token()));
    EXPECT_EQ(sleeper.requests(), (std::vector<double>{2, 4}));
}

}  // namespace
}  // namespace ruzovired
