/*
 * Drives the decisions that keep a window where it was put and above the others, without a real
 * window or X server. A test calls `shown` and then feeds `check` one report after another; the
 * returned steps say whether to move, raise or ask for the state again, when to look next and what
 * to log. `shown` starts a new allowance of moves, asks and raises, while what was logged is
 * remembered for the life of the object. That is why some tests show the window twice on one
 * object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halo/window/HaloWindowHold.h"

namespace ruzovired {
namespace {

using Stacking = HaloWindowHold::Stacking;

const QRect kTarget(570, 33, 194, 36);
// Where weston's XWayland puts a window whatever it asked for.
const QRect kWestonCorner(32, 32, 194, 36);

// The defaults describe a window that is kept above and out of the taskbar, so a test names only
// what is wrong. An empty `actual` means there is no X server to ask.
HaloWindowHold::Report holdAt(std::optional<QRect> actual, Stacking stacking = Stacking::kept,
                              bool outOfTaskbar = true) {
    return {kTarget, actual, stacking, outOfTaskbar};
}

// Holds only for exactly one line that contains `text`, so an extra message fails too. The size is
// tested first because `front` on an empty log is undefined.
bool logged(const HaloWindowHold::Steps& steps, const std::string& text) {
    return steps.log.size() == 1 && steps.log.front().find(text) != std::string::npos;
}

TEST(HaloWindowHold, AWindowWhereItWasPutAndKeptAboveOrOffX11NeedsNothing) {
    struct Case {
        const char* name;
        HaloWindowHold::Report report;
    };
    // The second row reports a lost stacking and a window in the taskbar, yet nothing is done:
    // without an actual place the rest of the report does not count.
    const std::vector<Case> cases = {
        {"placed and kept above", holdAt(kTarget)},
        {"no X server to ask", holdAt(std::nullopt, Stacking::lost, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HaloWindowHold hold;
        hold.shown();
        // A default `Steps` means the window is left alone, with no further check and no log line.
        EXPECT_EQ(hold.check(c.report), HaloWindowHold::Steps{});
    }
}

TEST(HaloWindowHold, AMisplacedOrMissizedWindowIsPutAgainLaterEachTimeUntilItIsWhereItWasPut) {
    struct Case {
        const char* name;
        QRect actual;
    };
    // There is no tolerance, as one pixel is already misplaced. The size counts as well: the
    // second row has the target's corner but another width and height.
    const std::vector<Case> cases = {
        {"a pixel to the right", QRect(571, 33, 194, 36)},
        {"at the previous card's size", QRect(570, 33, 392, 212)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HaloWindowHold hold;
        hold.shown();
        auto steps = hold.check(holdAt(c.actual));
        EXPECT_TRUE(steps.moveAgain);
        EXPECT_EQ(steps.checkAgainAfterMilliseconds, 300);
        EXPECT_TRUE(steps.log.empty());
        steps = hold.check(holdAt(c.actual));
        EXPECT_TRUE(steps.moveAgain);
        EXPECT_EQ(steps.checkAgainAfterMilliseconds, 600);
        EXPECT_EQ(hold.check(holdAt(kTarget)), HaloWindowHold::Steps{}) << "placed: no more checks";
    }
}

TEST(HaloWindowHold, AWindowManagerThatIgnoresThePositionIsLoggedOnceWithBothPlaces) {
    HaloWindowHold hold;
    hold.shown();
    std::vector<int> delays;
    // Uses up the moves of one show. The wait doubles from 300 ms each time, giving 300, 600 and
    // 1200, so a change of `kMovesAfterShow` also changes the length of the list expected below.
    for (int move = 0; move < HaloWindowHold::kMovesAfterShow; ++move) {
        const auto steps = hold.check(holdAt(kWestonCorner));
        EXPECT_TRUE(steps.moveAgain);
        EXPECT_TRUE(steps.log.empty());
        // A missing wait is recorded as 0 and so shows up as a mismatch in the list.
        delays.push_back(steps.checkAgainAfterMilliseconds.value_or(0));
    }
    EXPECT_EQ(delays, (std::vector<int>{300, 600, 1200}));
    // The check after the last move finds the window still in the corner. It gives up here, and
    // the log line names both the place it is at and the place it was meant to have.
    const auto given = hold.check(holdAt(kWestonCorner));
    EXPECT_FALSE(given.moveAgain);
    EXPECT_FALSE(given.checkAgainAfterMilliseconds) << "it stops asking";
    ASSERT_EQ(given.log.size(), 1U);
    EXPECT_NE(given.log.front().find("(32, 32)"), std::string::npos) << given.log.front();
    EXPECT_NE(given.log.front().find("(570, 33)"), std::string::npos) << given.log.front();

    hold.shown();
    for (int move = 0; move < HaloWindowHold::kMovesAfterShow; ++move) {
        EXPECT_TRUE(hold.check(holdAt(kWestonCorner)).moveAgain) << "each show tries again";
    }
    EXPECT_TRUE(hold.check(holdAt(kWestonCorner)).log.empty()) << "logged once";
}

TEST(HaloWindowHold, AWindowManagerWithoutKeepAboveHasTheWindowRaisedOncePerShowAndThatIsLoggedOnce) {
    HaloWindowHold hold;
    hold.shown();
    // Unsupported is not the same as lost: waiting cannot bring the state back, so the message
    // comes at the first check, without any asks before it.
    const auto first = hold.check(holdAt(kTarget, Stacking::unsupported));
    EXPECT_TRUE(first.raise);
    EXPECT_FALSE(first.moveAgain);
    EXPECT_FALSE(first.askState) << "asking for a state it does not know does nothing";
    EXPECT_TRUE(logged(first, "above")) << first.log.front();
    EXPECT_FALSE(hold.check(holdAt(kTarget, Stacking::unsupported)).raise) << "once per show";

    hold.shown();
    const auto next = hold.check(holdAt(kWestonCorner, Stacking::unsupported));
    EXPECT_TRUE(next.raise);
    EXPECT_TRUE(next.moveAgain) << "placement and stacking are held side by side";
    EXPECT_TRUE(next.log.empty()) << "logged once";
}

TEST(HaloWindowHold, ADroppedStateIsAskedForAgainAndIsNotLoggedWhenTheWindowManagerTakesItBack) {
    struct Case {
        const char* name;
        Stacking stacking;
        bool outOfTaskbar;
        bool raise;
    };
    // Raising goes with a lost keep-above. A window that only turned up in the taskbar needs its
    // state asked for, but its place in the stack is fine.
    const std::vector<Case> cases = {
        {"keep above lost", Stacking::lost, true, true},
        {"in the taskbar or asking for attention", Stacking::kept, false, false},
        {"both", Stacking::lost, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HaloWindowHold hold;
        hold.shown();
        const auto steps = hold.check(holdAt(kTarget, c.stacking, c.outOfTaskbar));
        EXPECT_TRUE(steps.askState);
        EXPECT_EQ(steps.raise, c.raise);
        EXPECT_EQ(steps.checkAgainAfterMilliseconds, 300) << "it looks whether the state came back";
        EXPECT_TRUE(steps.log.empty());
        EXPECT_EQ(hold.check(holdAt(kTarget)), HaloWindowHold::Steps{}) << "taken back: kept above";
    }
}

TEST(HaloWindowHold, AKeepAboveStillMissingAfterTheAsksIsLoggedOnceAndAskedAgainAtTheNextCard) {
    HaloWindowHold hold;
    hold.shown();
    // Every report in the loop still shows the state lost, so each costs one ask and the allowance
    // is spent when the loop ends. Only the check after it gives up and logs.
    for (int ask = 0; ask < HaloWindowHold::kAsksAfterShow; ++ask) {
        const auto steps = hold.check(holdAt(kTarget, Stacking::lost));
        EXPECT_TRUE(steps.askState);
        EXPECT_TRUE(steps.log.empty()) << "not logged while it may still come back";
    }
    const auto given = hold.check(holdAt(kTarget, Stacking::lost));
    EXPECT_FALSE(given.askState);
    EXPECT_FALSE(given.checkAgainAfterMilliseconds);
    EXPECT_TRUE(logged(given, "keep-above")) << given.log.front();

    hold.shown();
    EXPECT_TRUE(hold.check(holdAt(kTarget, Stacking::lost)).askState) << "a change of card asks again";
    // Counts from 1 because the check above already took the first ask. It runs up to and
    // including the limit, so its last pass is the check at which the first show logged.
    for (int ask = 1; ask <= HaloWindowHold::kAsksAfterShow; ++ask) {
        EXPECT_TRUE(hold.check(holdAt(kTarget, Stacking::lost)).log.empty()) << "logged once";
    }
}

TEST(HaloWindowHold, AWindowOnlyInTheTaskbarIsNeverLoggedAsNotKeptAbove) {
    HaloWindowHold hold;
    hold.shown();
    // Makes one check more than there are asks, so it also reaches the point at which a lost
    // keep-above would be logged.
    for (int check = 0; check <= HaloWindowHold::kAsksAfterShow; ++check) {
        const auto steps = hold.check(holdAt(kTarget, Stacking::kept, false));
        EXPECT_FALSE(steps.raise);
        EXPECT_TRUE(steps.log.empty());
    }
}

}  // namespace
}  // namespace ruzovired
