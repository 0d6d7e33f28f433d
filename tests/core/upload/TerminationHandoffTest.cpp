/*
 * Tests the hand-off at quit: transfers cancelled in the foreground are re-issued in order while a
 * sleeper counts down a budget, and run() reports how many were re-issued and skipped. The fixture
 * wires the hand-off from lambdas and doubles; a re-issue first blocks in a gate sleeper and then
 * writes to a shared ReissueLog. Since run() can return while re-issues are still going, tests
 * take the future of allSeen before run() and wait on it before they read the log.
 */
#include "upload/TerminationHandoff.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "TransferTestKit.h"
#include "common/LogCapture.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {
namespace {

using std::chrono::system_clock;
using testing::kMeKey;
using testing::kThemKey;

const system_clock::time_point kQuitAt = system_clock::time_point(std::chrono::seconds(1'800'000'000));

// The age passes through a duration of double, so 7'199.9 seconds keeps its fraction. The
// hand-off's clock in these tests is fixed at kQuitAt, so the age it computes is the one given
// here.
InFlightTransfer startedSecondsAgo(const std::string& key, double seconds) {
    const auto age =
        std::chrono::duration_cast<system_clock::duration>(std::chrono::duration<double>(seconds));
    return {key,    "https://bucket.example/" + key, "/spool/" + key + ".aac", "audio/aac", kQuitAt - age,
            nullptr};
}

// Records every re-issue: the key and whether the budget had run out when it began.
struct ReissueLog {
    std::mutex mutex;
    std::vector<std::string> keys;
    std::vector<bool> stopped;
    std::promise<void> allSeen;
    // Zero never matches, because the size is at least 1 after a push. handoff() sets it to the
    // number of cancelled transfers, and a test that expects skips has to lower it.
    std::size_t expected = 0;

    void record(const InFlightTransfer& transfer, bool stopRequested) {
        std::lock_guard lock(mutex);
        keys.push_back(transfer.itemKey);
        stopped.push_back(stopRequested);
        // Equality fulfils the promise once; a second set_value would throw.
        if (keys.size() == expected) {
            allSeen.set_value();
        }
    }
};

class TerminationHandoffTest : public ::testing::Test {
  protected:
    TerminationHandoff handoff(std::vector<InFlightTransfer> cancelled,
                               std::shared_ptr<Sleeper> budgetSleeper = nullptr) {
        reissues->expected = cancelled.size();
        TerminationHandoff built;
        built.cancelForeground = [cancelled] { return cancelled; };
        // The log and the gate are captured as shared pointers by value, so a re-issue that is
        // still running after run() returns keeps them alive.
        built.reissue = [reissues = reissues, slow = slowReissue](const InFlightTransfer& transfer,
                                                                  std::stop_token stop) {
            // Three re-issues of 5/3 seconds would take 5 seconds in a row, more than the budget
            // of 2.
            slow->sleep(5.0 / 3, stop);
            reissues->record(transfer, stop.stop_requested());
        };
        built.now = [] { return kQuitAt; };
        built.sleeper = budgetSleeper ? budgetSleeper : deadline;
        return built;
    }

    testing::LogCapture log;
    std::shared_ptr<ManualSleeper> deadline = std::make_shared<ManualSleeper>();
    std::shared_ptr<testing::GateSleeper> slowReissue = std::make_shared<testing::GateSleeper>();
    std::shared_ptr<ReissueLog> reissues = std::make_shared<ReissueLog>();
};

TEST_F(TerminationHandoffTest, SlowReissuesAreGivenUpAtTheBudgetAndStoppedInOrder) {
    auto seen = reissues->allSeen.get_future();
    const auto run = handoff({startedSecondsAgo(kMeKey, 10), startedSecondsAgo(kThemKey, 10),
                              startedSecondsAgo("0F8E2C6A-0000-4E5F-8A9B-0C1D2E3F4A5B-me", 10)});

    EXPECT_EQ(run.run(), (HandoffReport{3, 0}));

    // One wait for the whole budget, not one for each transfer.
    EXPECT_EQ(deadline->requests(), std::vector<double>{2});
    ASSERT_EQ(seen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reissues->keys,
              (std::vector<std::string>{kMeKey, kThemKey, "0F8E2C6A-0000-4E5F-8A9B-0C1D2E3F4A5B-me"}));
    // The gate is never opened here, so the stop request is what ends the three sleeps, and the
    // later transfers are still re-issued after it.
    EXPECT_EQ(reissues->stopped, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(log.messagesIn("upload"),
              std::vector<std::string>{"upload: quit hand-off re-issued 3, skipped 0"});
}

TEST_F(TerminationHandoffTest, ASignedUrlAsOldAsItsLifetimeIsSkippedAndAYoungerOneReissued) {
    auto seen = reissues->allSeen.get_future();
    // The lifetime limit is inclusive: 7'200 seconds is skipped, 7'199.9 is not.
    auto run = handoff({startedSecondsAgo(kMeKey, 7'200), startedSecondsAgo(kThemKey, 7'199.9)});
    // handoff() has set this to 2, but only one re-issue will be recorded; with 2 the future would
    // never become ready.
    reissues->expected = 1;

    EXPECT_EQ(run.run(), (HandoffReport{1, 1}));

    ASSERT_EQ(seen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reissues->keys, std::vector<std::string>{kThemKey});
    EXPECT_EQ(log.messagesIn("upload"),
              (std::vector<std::string>{
                  "upload: 1 transfer(s) skipped at quit — the signed URL is older than 7200s; "
                  "the next launch re-presigns",
                  "upload: quit hand-off re-issued 1, skipped 1"}));
}

TEST_F(TerminationHandoffTest, NothingCancelledReportsNothingAndLogsNothing) {
    EXPECT_EQ(handoff({}).run(), (HandoffReport{0, 0}));

    EXPECT_TRUE(log.messages().empty());
    // With nothing to re-issue the budget wait is not even started.
    EXPECT_TRUE(deadline->requests().empty());
    EXPECT_TRUE(reissues->keys.empty());
}

TEST_F(TerminationHandoffTest, ANegativeBudgetActsAsNone) {
    auto seen = reissues->allSeen.get_future();
    auto run = handoff({startedSecondsAgo(kMeKey, 1)});
    run.budget = -3;

    EXPECT_EQ(run.run(), (HandoffReport{1, 0}));
    // The -3 reaches the sleeper as 0, and the transfer still counts as re-issued.
    EXPECT_EQ(deadline->requests(), std::vector<double>{0});
    seen.wait();
}

TEST_F(TerminationHandoffTest, ReissuesDoneBeforeTheBudgetEndTheWaitAtOnce) {
    auto seen = reissues->allSeen.get_future();
    // This gate is never opened, so run() can return only because the re-issue has finished.
    auto budget = std::make_shared<testing::GateSleeper>();
    auto run = handoff({startedSecondsAgo(kMeKey, 1)}, budget);
    auto running = testing::inBackground([&] { return run.run(); });
    // Opening the gate only after the re-issue has asked for its sleep proves that run() was
    // really waiting on it.
    ASSERT_TRUE(slowReissue->waitForRequest(1));
    slowReissue->open();

    EXPECT_EQ(running.get(), (HandoffReport{1, 0}));
    EXPECT_EQ(reissues->stopped, std::vector<bool>{false});
    EXPECT_EQ(budget->requests(), std::vector<double>{2});
}

}  // namespace
}  // namespace ruzovired
