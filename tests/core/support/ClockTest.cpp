#include <gtest/gtest.h>

#include <time.h>

#include <memory>

#include "support/doubles/FakeMonotonicClock.h"
#include "support/doubles/ManualCaptureClock.h"
#include "support/doubles/ManualHealthClock.h"
#include "support/SystemCaptureClock.h"
#include "support/SystemHealthClock.h"
#include "support/SystemMonotonicClock.h"

namespace ruzovired {
namespace {

double kernelMonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(SystemClocks, AllReadTheKernelMonotonicClockInSeconds) {
    SystemMonotonicClock monotonic;
    SystemCaptureClock capture;
    SystemHealthClock health;
    double before = kernelMonotonicSeconds();
    double readings[] = {monotonic.now(), capture.now(), health.now()};
    double after = kernelMonotonicSeconds();
    for (double reading : readings) {
        EXPECT_GE(reading, before);
        EXPECT_LE(reading, after);
    }
    EXPECT_LE(readings[0], readings[1]);
    EXPECT_LE(readings[1], readings[2]);
}

TEST(FakeMonotonicClock, StartsWhereToldAndOnlyMovesForward) {
    FakeMonotonicClock clock(100.0);
    EXPECT_EQ(clock.now(), 100.0);
    clock.advance(0);
    EXPECT_EQ(clock.now(), 100.0);
    clock.advance(2.5);
    EXPECT_EQ(clock.now(), 102.5);
}

TEST(FakeMonotonicClockDeathTest, SteppingBackwardsStopsTheProcess) {
    FakeMonotonicClock clock(1.0);
    EXPECT_DEATH(clock.advance(-0.001), "negative step");
}

// Both hand-driven clocks share one shape; the same expectations hold for each.
template <class Clock>
class ManualClockTest : public ::testing::Test {};
using ManualClocks = ::testing::Types<ManualCaptureClock, ManualHealthClock>;
TYPED_TEST_SUITE(ManualClockTest, ManualClocks);

TYPED_TEST(ManualClockTest, ReadsTheTimeItIsGivenAndAdvancedTo) {
    TypeParam clock(5);
    EXPECT_EQ(clock.now(), 5.0);
    clock.advance(0.5);
    EXPECT_EQ(clock.now(), 5.5);
    EXPECT_EQ(clock.t(), 5.5);
    clock.setT(1.25);
    EXPECT_EQ(clock.now(), 1.25);
}

}  // namespace
}  // namespace ruzovired
