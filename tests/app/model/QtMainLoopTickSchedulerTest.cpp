/*
 * Drives the tick scheduler with a real Qt event loop and the real clock, checking when ticks run,
 * on which thread, and how starting and stopping behave. The scheduler is built with a leeway and
 * a grid step, and is started with an interval in seconds and a body. Ticks need the loop to turn,
 * so the tests pump it through the fixture, and counters changed by the bodies are read on the
 * main thread between pumps.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "support/QtMainLoopTickScheduler.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;
using Clock = QtMainLoopTickScheduler::Clock;

// The loop runs as the application's does, sleeping between events; a heartbeat every 20 ms wakes
// it, as other work of the main thread would.
class QtMainLoopTickSchedulerTest : public ::testing::Test {
  protected:
    // Runs the loop until the condition holds or ten seconds have passed.
    bool runUntil(const std::function<bool()>& done, bool withHeartbeat = true) {
        QDeadlineTimer deadline(10'000);
        QTimer heartbeat;
        // The wait below blocks until an event comes, and the deadline alone makes none. Even
        // without the heartbeat this timer fires at ten seconds, so the loop wakes and sees that
        // time is up.
        heartbeat.start(withHeartbeat ? 20 : 10'000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return done();
    }
    // Runs the loop for a while, whatever happens.
    void runFor(std::chrono::milliseconds span) {
        QDeadlineTimer deadline(span);
        // The deadline is looked at when the loop wakes, so with the 20 ms heartbeat the run can
        // last slightly longer than asked.
        runUntil([&] { return deadline.hasExpired(); });
    }

    int argc = 1;
    char name[16] = "test_app_model";
    char* argv[2] = {name, nullptr};
    // Declared after its arguments because members are built in order and the application keeps
    // references to them.
    QCoreApplication app{argc, argv};
};

struct Tick {
    Clock::time_point at;
    std::optional<Clock::time_point> next;
    std::thread::id thread;
};

TEST_F(QtMainLoopTickSchedulerTest, TicksRunOnTheMainThreadNeverBeforeTheirDeadlineAndFallDueOnTheGrid) {
    QtMainLoopTickScheduler scheduler(20ms, 50ms);
    std::vector<Tick> ticks;
    const auto started = Clock::now();
    scheduler.start(0.1, [&] {
        ticks.push_back({Clock::now(), scheduler.nextDeadline(), std::this_thread::get_id()});
    });
    // Read before the loop has turned, so this is still the first tick's deadline. A start at 30
    // ms on the clock can tick at 150 ms at the earliest: 130 ms is off the 50 ms grid.
    const auto first = scheduler.nextDeadline();
    ASSERT_TRUE(first);
    EXPECT_GE(*first, started + 100ms) << "the first tick one interval after the start at the earliest";
    ASSERT_TRUE(runUntil([&] { return ticks.size() >= 3; }));
    scheduler.stop();

    // Each body saw the deadline of the tick after it, so with the first one put in front, entry i
    // belongs to tick i and entry i + 1 to its successor.
    std::vector<Clock::time_point> deadlines{*first};
    for (const auto& tick : ticks) {
        ASSERT_TRUE(tick.next);
        deadlines.push_back(*tick.next);
    }
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i].at, deadlines[i]) << "tick " << i;
        EXPECT_GT(deadlines[i + 1], ticks[i].at) << "missed ticks are not made up";
        EXPECT_EQ(ticks[i].thread, std::this_thread::get_id());
    }
    for (const auto deadline : deadlines) {
        EXPECT_EQ(deadline.time_since_epoch() % 50ms, Clock::duration::zero());
    }
    EXPECT_EQ(scheduler.nextDeadline(), std::nullopt);
}

// The point of the leeway: a tick due while the main thread is awake for something else (here the
// heartbeat) runs in that wake, long before its own timer would have woken the thread for it.
TEST_F(QtMainLoopTickSchedulerTest, ATickDueWhenTheMainThreadWakesForSomethingElseRunsInThatWake) {
    constexpr auto kLeeway = 5s;
    QtMainLoopTickScheduler scheduler(std::chrono::duration_cast<std::chrono::milliseconds>(kLeeway), 50ms);
    std::optional<Clock::time_point> tickAt;
    // Keeps the time of the first tick; later ones leave it unchanged.
    scheduler.start(0.1, [&] { tickAt = tickAt.value_or(Clock::now()); });
    const auto deadline = *scheduler.nextDeadline();

    ASSERT_TRUE(runUntil([&] { return tickAt.has_value(); }));
    scheduler.stop();
    EXPECT_GE(*tickAt, deadline);
    // Half the leeway is 2.5 s, far above the 20 ms between heartbeats, so a slow machine still
    // passes while a tick that used up its leeway does not.
    EXPECT_LT(*tickAt, deadline + kLeeway / 2) << "it waited for its own timer";
}

TEST_F(QtMainLoopTickSchedulerTest, WithNothingElseToWakeTheMainThreadTheTicksWakeItThemselves) {
    QtMainLoopTickScheduler scheduler(20ms, 50ms);
    std::vector<Clock::time_point> ticks;
    scheduler.start(0.05, [&] { ticks.push_back(Clock::now()); });
    const auto first = *scheduler.nextDeadline();
    // Without the heartbeat, the fixture's timer stays silent until the time limit, so three ticks
    // before then come from the scheduler's own wakes.
    ASSERT_TRUE(runUntil([&] { return ticks.size() >= 3; }, false));
    scheduler.stop();
    EXPECT_GE(ticks.front(), first);
}

TEST_F(QtMainLoopTickSchedulerTest, AStopFromAnotherThreadEndsTheTicksAndAStartReplacesTheBody) {
    QtMainLoopTickScheduler scheduler(1ms, 10ms);
    int first = 0;
    int second = 0;
    scheduler.start(0.01, [&] { ++first; });
    ASSERT_TRUE(runUntil([&] { return first >= 2; }));
    // The main thread is blocked in the join, so no tick can slip in between the stop and the
    // reading of the count.
    std::thread([&] { scheduler.stop(); }).join();
    const int stoppedAt = first;
    runFor(100ms);
    EXPECT_EQ(first, stoppedAt);

    std::thread([&] { scheduler.start(0.01, [&] { ++second; }); }).join();
    ASSERT_TRUE(runUntil([&] { return second >= 2; }));
    // Started over a running schedule without a stop. The loop does not turn before the old body's
    // count is read, so any later rise would mean the old body still runs.
    scheduler.start(0.01, [&] { ++first; });
    const int replacedAt = second;
    ASSERT_TRUE(runUntil([&] { return first >= stoppedAt + 2; }));
    EXPECT_EQ(second, replacedAt);
}

TEST_F(QtMainLoopTickSchedulerTest, ASchedulerMadeOnAnotherThreadTicksOnTheMainThread) {
    // Optional so that another thread can construct it in place while this test owns it and
    // destroys it on the main thread.
    std::optional<QtMainLoopTickScheduler> scheduler;
    std::thread([&] { scheduler.emplace(1ms, 10ms); }).join();
    std::optional<std::thread::id> ranOn;
    scheduler->start(0.01, [&] { ranOn = std::this_thread::get_id(); });
    ASSERT_TRUE(runUntil([&] { return ranOn.has_value(); }));
    EXPECT_EQ(*ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace ruzovired::testing
