/*
 * Checks that the clocks used by different components agree and that the hand-driven one moves as
 * told. The type aliases are compared while compiling, the system clocks are bracketed between two
 * direct kernel readings, and the manual clock is stepped and set.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <memory>
#include <type_traits>

#include "support/Clocks.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {
namespace {

// Every component's clock is the one monotonic clock, so their readings share a time base.
static_assert(std::is_same_v<CaptureClock, MonotonicClock>);
static_assert(std::is_same_v<HealthClock, MonotonicClock>);
static_assert(std::is_same_v<SystemCaptureClock, SystemMonotonicClock>);
static_assert(std::is_same_v<SystemHealthClock, SystemMonotonicClock>);
static_assert(std::is_same_v<ManualCaptureClock, ManualClock>);
static_assert(std::is_same_v<ManualHealthClock, ManualClock>);
static_assert(std::is_same_v<FakeMonotonicClock, ManualClock>);

// Whole seconds and nanoseconds join into one double: 2 s and 500,000,000 ns give 2.5.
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
    // A braced list is evaluated left to right, so the readings are taken in this order and the
    // last two comparisons can expect them not to fall.
    double readings[] = {monotonic.now(), capture.now(), health.now()};
    double after = kernelMonotonicSeconds();
    for (double reading : readings) {
        EXPECT_GE(reading, before);
        EXPECT_LE(reading, after);
    }
    EXPECT_LE(readings[0], readings[1]);
    EXPECT_LE(readings[1], readings[2]);
}

TEST(ManualClock, StartsWhereToldAndAdvanceOnlyMovesForward) {
    ManualClock clock(100.0);
    EXPECT_EQ(clock.now(), 100.0);
    clock.advance(0);
    EXPECT_EQ(clock.now(), 100.0);
    clock.advance(2.5);
    EXPECT_EQ(clock.now(), 102.5);
}

TEST(ManualClockDeathTest, SteppingBackwardsStopsTheProcess) {
    ManualClock clock(1.0);
    // The step runs in a child process, so its abort does not end the test run.
    EXPECT_DEATH(clock.advance(-0.001), "negative step");
}

TEST(ManualClock, ReadsTheTimeItIsGivenAndAdvancedTo) {
    ManualClock clock(5);
    EXPECT_EQ(clock.now(), 5.0);
    clock.advance(0.5);
    EXPECT_EQ(clock.now(), 5.5);
    EXPECT_EQ(clock.t(), 5.5);
    // Unlike advance, setT may go back, here from 5.5 to 1.25.
    clock.setT(1.25);
    EXPECT_EQ(clock.now(), 1.25);
}

}  // namespace
}  // namespace ruzovired
