/*
 * Checks how a throttle spaces callers by reserving start slots on a fake clock, with an interval
 * of 5. An ordinary caller takes the next free slot and sleeps until it, while a jumper passes at
 * once without moving the slots already given out. The tests run waiting callers on their own
 * threads and hold them at a gate, so the queue can be inspected before anyone is released.
 * Cancelled waits are covered too, including when a slot may be handed back.
 */
#include "auth/RequestThrottle.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "common/GateSleeper.h"
#include "support/CancellationError.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {
namespace {

using testing::GateSleeper;

class RequestThrottleTest : public ::testing::Test {
  protected:
    // The clock and sleeper must be declared before the throttle, since members are initialised in
    // declaration order and the throttle takes both.
    std::shared_ptr<FakeMonotonicClock> clock = std::make_shared<FakeMonotonicClock>(100);
    std::shared_ptr<GateSleeper> sleeper = std::make_shared<GateSleeper>();
    RequestThrottle throttle{5, clock, sleeper};

    // Starts an ordinary caller on its own thread and waits until it sleeps at the gate.
    std::future<double> waitingCaller(std::size_t waitersAfter, std::stop_token stop = {}) {
        // A future from std::async blocks in its destructor until the task ends, so the gate must
        // be opened, or the caller cancelled, before the returned future goes away.
        auto result = std::async(std::launch::async, [this, stop] { return throttle.acquire(false, stop); });
        // Waiting for the expected number of sleepers fixes the arrival order; without it two
        // threads could reserve in either order.
        EXPECT_TRUE(sleeper->waitForWaiting(waitersAfter));
        return result;
    }
};

TEST_F(RequestThrottleTest, CallersLineUpInArrivalOrderAndAJumperPassesAtOnce) {
    EXPECT_EQ(throttle.acquire(false), 0);
    EXPECT_EQ(throttle.reservedUntil(), 100);
    EXPECT_EQ(throttle.lastPermittedAt(), 100);

    clock->advance(1);
    auto second = waitingCaller(1);
    // Worked through: the first caller took slot 100, so the second, arriving at 101, gets 105 and
    // waits 4. The third arrives at 102, gets 110 and waits 8.
    EXPECT_EQ(throttle.reservedUntil(), 105);
    EXPECT_EQ(throttle.queuedCount(), 1);

    clock->advance(1);
    auto third = waitingCaller(2);
    EXPECT_EQ(throttle.reservedUntil(), 110);
    EXPECT_EQ(throttle.queuedCount(), 2);

    clock->advance(1);
    EXPECT_EQ(throttle.acquire(true), 0);
    // The jumper records its own start at 103 but leaves the reservation at 110 and both waiters
    // in the queue.
    EXPECT_EQ(throttle.lastPermittedAt(), 103);
    EXPECT_EQ(throttle.reservedUntil(), 110);
    EXPECT_EQ(throttle.queuedCount(), 2);

    sleeper->open();
    EXPECT_EQ(second.get(), 4);
    EXPECT_EQ(third.get(), 8);
    EXPECT_EQ(throttle.queuedCount(), 0);
    EXPECT_EQ(sleeper->requests(), (std::vector<double>{4, 8}));
}

TEST_F(RequestThrottleTest, ACancelledWaiterGivesItsSlotBackOnlyWhenNobodyReservedAfterIt) {
    struct Case {
        bool laterCallerFirst;
        double reservedAfterCancel;
    };
    // The slots are 100, 105 and 110, plus 115 when a fourth caller joins. Cancelling the third
    // returns the reservation to 105 if it was the last one. With a fourth behind it, the value
    // stays at 115, because that caller is already sleeping towards its slot.
    for (const Case c : {Case{false, 105}, Case{true, 115}}) {
        SCOPED_TRACE(c.laterCallerFirst);
        auto localClock = std::make_shared<FakeMonotonicClock>(100);
        auto gate = std::make_shared<GateSleeper>();
        RequestThrottle local(5, localClock, gate);
        local.acquire(false);
        localClock->advance(1);
        auto second = std::async(std::launch::async, [&] { return local.acquire(false); });
        ASSERT_TRUE(gate->waitForWaiting(1));
        std::stop_source cancelThird;
        auto third =
            std::async(std::launch::async, [&] { return local.acquire(false, cancelThird.get_token()); });
        ASSERT_TRUE(gate->waitForWaiting(2));
        std::future<double> fourth;
        if (c.laterCallerFirst) {
            fourth = std::async(std::launch::async, [&] { return local.acquire(false); });
            ASSERT_TRUE(gate->waitForWaiting(3));
        }

        cancelThird.request_stop();
        // Getting the result also waits for the cancelled thread to finish, so the checks below
        // see the state after its cleanup.
        EXPECT_THROW(third.get(), CancellationError);
        EXPECT_EQ(local.reservedUntil(), c.reservedAfterCancel);
        EXPECT_EQ(local.queuedCount(), c.laterCallerFirst ? 2 : 1);
        // The remaining waiters sleep until the gate opens, so this has to come before their
        // results are collected.
        gate->open();
        second.get();
        if (fourth.valid()) {
            fourth.get();
        }
    }
}

TEST(RequestThrottle, FirstJumperAndQuietSpellsDoNotWait) {
    auto clock = std::make_shared<FakeMonotonicClock>(50);
    auto sleeper = std::make_shared<ManualSleeper>();
    RequestThrottle throttle(5, clock, sleeper);

    EXPECT_EQ(throttle.acquire(true), 0);
    EXPECT_EQ(throttle.lastPermittedAt(), 50);
    // A jumper reserves nothing, so with no ordinary caller yet the reservation is still empty.
    EXPECT_FALSE(throttle.reservedUntil().has_value());

    // The next ordinary caller is spaced from the jumper's start.
    EXPECT_EQ(throttle.acquire(false), 5);
    clock->advance(60);
    // The previous slot was 55, and the clock has since moved well past 60, so no wait is due. The
    // sleeper is not called for a zero wait, which is why only the 5 is recorded.
    EXPECT_EQ(throttle.acquire(false), 0);
    EXPECT_EQ(sleeper->requests(), (std::vector<double>{5}));
}

TEST(RequestThrottle, AStopRequestedBeforeTheWaitEndsItAtOnce) {
    auto clock = std::make_shared<FakeMonotonicClock>(0);
    auto sleeper = std::make_shared<ManualSleeper>();
    RequestThrottle throttle(5, clock, sleeper);
    throttle.acquire(false);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(throttle.acquire(false, stop.get_token()), CancellationError);
    // The second caller would have held slot 5; cancelling puts the reservation back to 0, the
    // first caller's slot.
    EXPECT_EQ(throttle.reservedUntil(), 0);
    EXPECT_EQ(throttle.queuedCount(), 0);
}

}  // namespace
}  // namespace ruzovired
