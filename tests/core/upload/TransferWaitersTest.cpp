/*
 * Tests the registry that pairs blocked callers with transfer results by key: awaitCompletion
 * blocks until finish delivers a result or reconcile gives the key up. Tests that need a waiter
 * park it on a background thread through waitFor, drive the registry from their own thread and
 * read the future.
 */
#include "upload/TransferWaiters.h"

#include <gtest/gtest.h>

#include "TransferTestKit.h"

namespace ruzovired {
namespace {

using testing::kMeKey;
using testing::kThemKey;

class TransferWaitersTest : public ::testing::Test {
  protected:
    // Registers a waiter for the key on its own thread and returns once it is registered.
    std::future<AudioTransferResult> waitFor(const std::string& key) {
        std::promise<void> registered;
        auto ready = registered.get_future();
        auto result = testing::inBackground([this, key, &registered] {
            return waiters.awaitCompletion(key, [&registered] { registered.set_value(); });
        });
        // Without this wait, finish or reconcile could run before the key has a waiter.
        ready.wait();
        return result;
    }

    TransferWaiters waiters;
};

TEST_F(TransferWaitersTest, AFinishedKeyResumesItsWaiterWithTheResult) {
    auto waiting = waitFor(kMeKey);

    waiters.finish(kMeKey, {200, 5, std::nullopt});

    EXPECT_EQ(waiting.get(), (AudioTransferResult{200, 5, std::nullopt}));
    EXPECT_TRUE(waiters.isIdle());
}

TEST_F(TransferWaitersTest, AFinishWithoutAWaiterOnlyKeepsTheProgress) {
    waiters.finish(kMeKey, {200, 5, std::nullopt});

    EXPECT_EQ(waiters.progress(kMeKey), 5);
    EXPECT_TRUE(waiters.isIdle());
}

TEST_F(TransferWaitersTest, AWaiterMissingAtTwoReconcilesInARowIsResolvedWithItsLastProgress) {
    auto waiting = waitFor(kMeKey);
    waiters.recordProgress(kMeKey, 1234);

    EXPECT_EQ(waiters.reconcile({}), 0);
    // reconcile returns how many waiters it resolved; the second miss in a row resolves this one,
    // without a status.
    EXPECT_EQ(waiters.reconcile({}), 1);

    EXPECT_EQ(waiting.get(), (AudioTransferResult{std::nullopt, 1234, TransferWaiters::kReconciledMessage}));
}

TEST_F(TransferWaitersTest, ALiveSightingStartsTheStrikesAgain) {
    auto waiting = waitFor(kMeKey);

    EXPECT_EQ(waiters.reconcile({}), 0);
    EXPECT_EQ(waiters.reconcile({kMeKey}), 0);
    EXPECT_EQ(waiters.reconcile({}), 0);
    EXPECT_EQ(waiters.pendingKeys(), (std::set<std::string>{kMeKey}));
    // Strikes for kMeKey run 1, 0, 1, 2: the sighting cleared the first, and another key being
    // live does not help it.
    EXPECT_EQ(waiters.reconcile({kThemKey}), 1);
    EXPECT_EQ(waiting.get().bytesSent, 0);
}

}  // namespace
}  // namespace ruzovired
