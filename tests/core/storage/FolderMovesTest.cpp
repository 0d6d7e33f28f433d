#include "storage/FolderMoves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <utility>

namespace ruzovired {
namespace {

TEST(FolderMoves, RunsWhileAnyPassIsHeldAndAMovedPassEndsOnce) {
    const auto moves = FolderMoves::make();
    EXPECT_FALSE(moves->running());
    std::optional<FolderMoves::Pass> first = moves->begin();
    std::optional<FolderMoves::Pass> second = moves->begin();
    EXPECT_TRUE(moves->running());

    FolderMoves::Pass carried = std::move(*first);
    first.reset();
    second.reset();
    EXPECT_TRUE(moves->running()) << "the carried pass still holds its move";
    carried = moves->begin();
    EXPECT_TRUE(moves->running()) << "the pass it replaced ended, the new one holds";
    { const FolderMoves::Pass last = std::move(carried); }
    EXPECT_FALSE(moves->running());
}

TEST(FolderMoves, AWaitReturnsOnceTheLastMoveEndsOnItsOwnThread) {
    const auto moves = FolderMoves::make();
    moves->waitUntilNoneRun();
    std::atomic<bool> ended = false;
    std::jthread mover([pass = moves->begin(), &ended]() mutable {
        ended = true;
        FolderMoves::Pass done = std::move(pass);
    });
    moves->waitUntilNoneRun();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(moves->running());
}

}  // namespace
}  // namespace ruzovired
