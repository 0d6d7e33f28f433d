#include "support/SingleFlight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ruzovired {
namespace {

TEST(SingleFlight, TenConcurrentCallersShareOneRun) {
    constexpr int kCallers = 10;
    SingleFlight<int> flight;
    std::atomic<int> runs{0};
    // The run cannot finish before every caller has joined it: the nine waiting callers count down
    // once they hold the shared future, the running caller from inside the run. Were the run
    // started twice, both runs would count down and the count of runs would show it.
    std::latch everyoneIn(kCallers);
    auto work = [&] {
        ++runs;
        everyoneIn.arrive_and_wait();
        return 42;
    };
    std::vector<int> results(kCallers);
    {
        std::vector<std::jthread> callers;
        for (int i = 0; i < kCallers; ++i) {
            callers.emplace_back([&, i] {
                auto result = flight.run(work);
                if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                    everyoneIn.count_down();
                }
                results[i] = result.get();
            });
        }
    }
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(results, std::vector<int>(kCallers, 42));
}

TEST(SingleFlight, ACallAfterTheRunFinishedStartsANewOne) {
    SingleFlight<int> flight;
    int runs = 0;
    auto work = [&] { return ++runs; };
    EXPECT_EQ(flight.run(work).get(), 1);
    EXPECT_EQ(flight.run(work).get(), 2);
}

TEST(SingleFlight, AFailedRunReachesItsCallerAndTheNextCallRunsAgain) {
    SingleFlight<void> flight;
    int runs = 0;
    auto failing = flight.run([&] {
        ++runs;
        throw std::runtime_error("refresh failed");
    });
    EXPECT_THROW(failing.get(), std::runtime_error);
    flight.run([&] { ++runs; }).get();
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace ruzovired
