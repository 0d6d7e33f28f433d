/*
 * Tests a queue that runs tasks one at a time on its own thread, and the manual executor that
 * stands in for one in tests. Because tasks run in posting order, an empty sync acts as a barrier:
 * once it returns, everything posted before it has run.
 */
#include "support/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "support/doubles/ManualExecutor.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueue, RunsTasksInPostingOrderOnItsOwnThread) {
    SerialQueue queue("test.order");
    std::vector<int> order;
    bool onQueue = false;
    for (int i = 0; i < 100; ++i) {
        queue.post([&order, i] { order.push_back(i); });
    }
    // This waits for the hundred tasks before it, so the plain vector can be read afterwards
    // without a lock.
    queue.sync([&] { onQueue = queue.isCurrent(); });
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_TRUE(onQueue);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, PostAndWaitFromTheQueueRunsAtOnceInsteadOfDeadlocking) {
    SerialQueue queue("test.reentrant");
    bool inner = false;
    queue.sync([&] { EXPECT_TRUE(queue.postAndWait([&] { inner = true; }, 1s)); });
    EXPECT_TRUE(inner);
}

TEST(SerialQueue, PostAndWaitGivesUpAtItsLimitButTheTaskStillRuns) {
    SerialQueue queue("test.limit");
    std::atomic<bool> release{false};
    std::atomic<bool> ran{false};
    // This task keeps the queue's thread busy, so the 0 ms wait below cannot succeed until release
    // is set.
    queue.post([&] {
        while (!release.load()) {
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(queue.postAndWait([&] { ran = true; }, 0ms));
    release = true;
    queue.sync([] {});
    EXPECT_TRUE(ran.load());
}

TEST(SerialQueue, CancelledTimedTaskNeverRuns) {
    SerialQueue queue("test.cancel");
    std::atomic<bool> ran{false};
    auto id = queue.postAfter(1h, [&] { ran = true; });
    EXPECT_TRUE(queue.cancel(id));
    // The first cancel removed the task, so a second one finds nothing.
    EXPECT_FALSE(queue.cancel(id));
    queue.sync([] {});
    EXPECT_FALSE(ran.load());
}

TEST(SerialQueue, DestructionRunsWhatWasPosted) {
    std::atomic<int> count{0};
    {
        SerialQueue queue("test.drain");
        for (int i = 0; i < 10; ++i) {
            queue.post([&] { ++count; });
        }
    }
    EXPECT_EQ(count.load(), 10);
}

TEST(ManualExecutor, RunsNothingUntilDrainedAndCountsWhatRan) {
    ManualExecutor executor;
    int runs = 0;
    executor.post([&] {
        ++runs;
        executor.post([&] { ++runs; });
    });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(executor.pending(), 1u);
    // Draining includes tasks posted meanwhile: one was pending, but it posts another, so two run.
    EXPECT_EQ(executor.drain(), 2u);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(executor.runOne());
}

}  // namespace
}  // namespace ruzovired
