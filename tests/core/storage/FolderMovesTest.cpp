/*
 * Tests the counting of running folder moves through the passes that begin() hands out. A move
 * lasts as long as its pass, wherever that pass has been moved to, and waitUntilNoneRun tells
 * whether the last one ended within the limit.
 */
#include "storage/FolderMoves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace ruzovired {
namespace {

// Longer than CTest lets a test run: a wait that must end does so because the move ended.
constexpr auto kUnreachedLimit = std::chrono::hours(24);

TEST(FolderMoves, RunsWhileAnyPassIsHeldAndAMovedPassEndsOnce) {
    const auto moves = FolderMoves::make();
    EXPECT_FALSE(moves->running());
    std::optional<FolderMoves::Pass> first = moves->begin();
    std::optional<FolderMoves::Pass> second = moves->begin();
    EXPECT_TRUE(moves->running());

    FolderMoves::Pass carried = std::move(*first);
    // Moving out of *first leaves the optional engaged, so this destroys a moved-from pass, which
    // must not end the move that carried now holds.
    first.reset();
    second.reset();
    EXPECT_TRUE(moves->running()) << "the carried pass still holds its move";
    // begin() runs before the assignment ends the old pass, so the two moves overlap.
    carried = moves->begin();
    EXPECT_TRUE(moves->running()) << "the pass it replaced ended, the new one holds";
    { const FolderMoves::Pass last = std::move(carried); }
    EXPECT_FALSE(moves->running());
}

TEST(FolderMoves, AWaitReturnsOnceTheLastMoveEndsOnItsOwnThread) {
    const auto moves = FolderMoves::make();
    EXPECT_TRUE(moves->waitUntilNoneRun(kUnreachedLimit));
    std::atomic<bool> ended = false;
    // The capture calls begin() on the test's thread, so the move is already counted when the wait
    // below starts.
    std::jthread mover([pass = moves->begin(), &ended]() mutable {
        ended = true;
        // The local pass ends as the body returns, after the flag is set; a finished wait
        // therefore implies that ended is true.
        FolderMoves::Pass done = std::move(pass);
    });
    EXPECT_TRUE(moves->waitUntilNoneRun(kUnreachedLimit));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(moves->running());
}

TEST(FolderMoves, AWaitGivesUpAtItsLimitWhileAMoveHangsAndLeavesTheMoveCounted) {
    const auto moves = FolderMoves::make();
    EXPECT_TRUE(moves->waitUntilNoneRun(std::chrono::seconds(0))) << "nothing to wait for";
    const FolderMoves::Pass hung = moves->begin();

    EXPECT_FALSE(moves->waitUntilNoneRun(std::chrono::seconds(0)));
    EXPECT_TRUE(moves->running()) << "giving up on the wait does not end the move";
}

}  // namespace
}  // namespace ruzovired
