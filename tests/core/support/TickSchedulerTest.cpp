#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/DispatchHealthTickScheduler.h"
#include "support/SerialQueue.h"
#include "support/doubles/ManualExecutor.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A flag a worker thread raises and the test waits for.
class Signal {
  public:
    // Notifies under the lock: the waiter may destroy the signal as soon as it sees it raised.
    void raise() {
        std::lock_guard lock(mutex_);
        raised_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return raised_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// Counts calls and lets the test wait for a number of them.
class CallCounter {
  public:
    std::function<void()> body() {
        return [this] {
            {
                std::lock_guard lock(mutex_);
                ++count_;
            }
            changed_.notify_all();
        };
    }
    void waitFor(int calls) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= calls; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Waits until a timed task posted now with the delay has run on the queue; ticks due before it have
// run by then.
void waitOnQueue(SerialQueue& queue, Clock::duration delay) {
    Signal passed;
    queue.postAfter(delay, [&] { passed.raise(); });
    passed.wait();
}

TEST(ManualHealthTickScheduler, FiresOnlyTheLatestBodyAndNothingAfterStop) {
    ManualHealthTickScheduler scheduler;
    int first = 0;
    int second = 0;
    scheduler.fire();
    EXPECT_FALSE(scheduler.isRunning());

    scheduler.start(0.25, [&] { ++first; });
    scheduler.start(0.1, [&] { ++second; });
    EXPECT_TRUE(scheduler.isRunning());
    EXPECT_EQ(scheduler.interval(), 0.1);
    scheduler.fire();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    scheduler.stop();
    scheduler.fire();
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_EQ(second, 1);
}

TEST(ManualHealthTickScheduler, BodyMayStopTheSchedulerThatFiresIt) {
    ManualHealthTickScheduler scheduler;
    int calls = 0;
    scheduler.start(1, [&] {
        ++calls;
        scheduler.stop();
    });
    scheduler.fire();
    scheduler.fire();
    EXPECT_EQ(calls, 1);
}

TEST(DispatchHealthTickScheduler, FirstCallComesOneIntervalAfterStartThenRepeatsOnTheQueue) {
    SerialQueue queue("test.tick");
    DispatchHealthTickScheduler scheduler(queue, 0.02);
    std::mutex mutex;
    std::vector<Clock::time_point> calls;
    std::atomic<bool> alwaysOnQueue{true};
    CallCounter counter;
    auto startedAt = Clock::now();
    scheduler.start(0.02, [&, count = counter.body()] {
        alwaysOnQueue = alwaysOnQueue && queue.isCurrent();
        {
            std::lock_guard lock(mutex);
            calls.push_back(Clock::now());
        }
        count();
    });
    counter.waitFor(3);
    queue.sync([&] { scheduler.stop(); });

    std::lock_guard lock(mutex);
    EXPECT_GE(calls.front() - startedAt, 20ms);
    EXPECT_TRUE(alwaysOnQueue.load());
    EXPECT_EQ(scheduler.leeway(), 0.02);
}

TEST(DispatchHealthTickScheduler, NothingIsCalledAfterStopAndStopWithoutTimerIsHarmless) {
    SerialQueue queue("test.stop");
    DispatchHealthTickScheduler scheduler(queue, 0.02);
    scheduler.stop();
    CallCounter counter;
    scheduler.start(0.001, counter.body());
    counter.waitFor(2);
    queue.sync([&] { scheduler.stop(); });
    int atStop = counter.count();
    waitOnQueue(queue, 20ms);
    EXPECT_EQ(counter.count(), atStop);
    scheduler.stop();
}

// The old timer's task has already left the timer list when start() replaces it or stop() ends it,
// so cancelling it fails; it must still do nothing, neither call a body nor tick on.
class DueTickTest : public ::testing::TestWithParam<bool> {};

TEST_P(DueTickTest, ATickAlreadyDueWhenTheTimerIsReplacedOrStoppedDoesNothing) {
    bool restart = GetParam();
    SerialQueue queue("test.due");
    SerialQueue timer("test.due.timer");
    DispatchHealthTickScheduler scheduler(queue, 0.02);
    Signal releaseFirst, secondStarted, releaseSecond, oldTickDue;
    queue.post([&] { releaseFirst.wait(); });
    queue.post([&] {
        secondStarted.raise();
        releaseSecond.wait();
    });
    CallCounter oldBody, newBody;
    scheduler.start(0.001, oldBody.body());
    timer.postAfter(5ms, [&] { oldTickDue.raise(); });
    oldTickDue.wait();
    releaseFirst.raise();
    secondStarted.wait();  // the due tick now waits in the ready list behind this task

    if (restart) {
        scheduler.start(0.001, newBody.body());
    } else {
        scheduler.stop();
    }
    releaseSecond.raise();
    waitOnQueue(queue, 20ms);
    queue.sync([&] { scheduler.stop(); });
    EXPECT_EQ(oldBody.count(), 0);
    EXPECT_EQ(newBody.count() > 0, restart);
}

INSTANTIATE_TEST_SUITE_P(DispatchHealthTickScheduler, DueTickTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Restart" : "Stop"; });

TEST(DispatchHealthTickScheduler, BodyOnAnExecutorIsNotDoubledWhileItWaitsAndIsDroppedAfterStop) {
    SerialQueue queue("test.executor");
    ManualExecutor mainThread;
    DispatchHealthTickScheduler scheduler(queue, mainThread, 0.02);
    int calls = 0;
    scheduler.start(0.001, [&] { ++calls; });
    waitOnQueue(queue, 10ms);
    EXPECT_EQ(mainThread.pending(), 1u);
    waitOnQueue(queue, 10ms);
    EXPECT_EQ(mainThread.pending(), 1u);
    // One task only: once it has run, the queue may already post the next tick, which drain()
    // would run too.
    EXPECT_TRUE(mainThread.runOne());
    EXPECT_EQ(calls, 1);

    waitOnQueue(queue, 10ms);
    queue.sync([&] { scheduler.stop(); });
    mainThread.drain();
    EXPECT_EQ(calls, 1);
}

TEST(DispatchHealthTickScheduler, DestroyingTheSchedulerStopsItsTicks) {
    SerialQueue queue("test.destroy");
    CallCounter counter;
    {
        DispatchHealthTickScheduler scheduler(queue, 0.02);
        scheduler.start(0.001, counter.body());
    }
    waitOnQueue(queue, 20ms);
    EXPECT_EQ(counter.count(), 0);
}

}  // namespace
}  // namespace ruzovired
