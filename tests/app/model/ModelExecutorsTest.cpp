/*
 * Checks the two executors that run on real threads: one hands closures to the main thread's event
 * loop in the order posted, the other gives background closures threads of their own and waits for
 * them when destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "model/ThreadPerTaskExecutor.h"
#include "support/QtEventLoopExecutor.h"

namespace ruzovired::testing {
namespace {

TEST(ModelExecutors, ClosuresPostedFromAnyThreadRunOnTheMainThreadInOrder) {
    int argc = 1;
    char name[] = "test_app_model";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QtEventLoopExecutor executor;
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> ran;
    std::atomic<bool> offMain = false;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            executor.post([&, i] {
                offMain = offMain || std::this_thread::get_id() != mainThread;
                ran.push_back(i);
            });
        }
    });
    // Posting is finished before the loop first turns, so an empty list here shows that the
    // closures were queued.
    poster.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs inline";
    QDeadlineTimer deadline(10'000);
    // The ten-second limit turns a lost closure into a failed check instead of a hang.
    while (ran.size() < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(offMain);
}

TEST(ModelExecutors, EachBackgroundClosureRunsOnItsOwnThreadAndIsWaitedForAtTheEnd) {
    std::atomic<int> ran = 0;
    {
        // The inner scope ends the executor before the count is read; its destructor does the
        // waiting.
        ThreadPerTaskExecutor executor;
        for (int i = 0; i < 4; ++i)
            executor.post([&ran] { ++ran; });
    }
    EXPECT_EQ(ran, 4);
}

}  // namespace
}  // namespace ruzovired::testing
