// The request floor's clock counts suspended time on top of the ordinary monotonic clock.
#include "meetings/polling/ContinuousMonotonicClock.h"

#include <gtest/gtest.h>

#include "support/SystemMonotonicClock.h"

namespace ruzovired {
namespace {

TEST(ContinuousMonotonicClock, NeverRunsBehindTheClockThatSkipsSuspendAndNeverGoesBack) {
    const ContinuousMonotonicClock continuous;
    const SystemMonotonicClock monotonic;
    const double skipping = monotonic.now();
    const double first = continuous.now();
    EXPECT_GE(first, skipping);
    EXPECT_GE(continuous.now(), first);
}

}  // namespace
}  // namespace ruzovired
