#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halo/window/HaloWindowHold.h"

namespace ruzovired {
namespace {

const QPoint kTarget(570, 33);
// Where weston's XWayland puts a window whatever it asked for.
const QPoint kWestonCorner(32, 32);

HaloWindowHold::Report holdAt(std::optional<QPoint> actual, bool keptAbove = true) {
    return {kTarget, actual, keptAbove};
}

TEST(HaloWindowHold, AWindowWhereItWasPutAndKeptAboveOrOffX11NeedsNothing) {
    struct Case {
        const char* name;
        HaloWindowHold::Report report;
    };
    const std::vector<Case> cases = {
        {"placed and kept above", holdAt(kTarget)},
        {"no X server to ask", holdAt(std::nullopt, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HaloWindowHold hold;
        hold.shown();
        EXPECT_EQ(hold.check(c.report), HaloWindowHold::Steps{});
    }
}

TEST(HaloWindowHold, AMisplacedWindowIsMovedAgainLaterEachTimeUntilItIsWhereItWasPut) {
    HaloWindowHold hold;
    hold.shown();
    auto steps = hold.check(holdAt(QPoint(571, 33)));
    EXPECT_TRUE(steps.moveAgain);
    EXPECT_EQ(steps.checkAgainAfterMilliseconds, 300);
    EXPECT_TRUE(steps.log.empty());
    steps = hold.check(holdAt(QPoint(571, 33)));
    EXPECT_TRUE(steps.moveAgain);
    EXPECT_EQ(steps.checkAgainAfterMilliseconds, 600);
    EXPECT_EQ(hold.check(holdAt(kTarget)), HaloWindowHold::Steps{}) << "placed: no more checks";
}

TEST(HaloWindowHold, AWindowManagerThatIgnoresThePositionIsLoggedOnceWithBothPlaces) {
    HaloWindowHold hold;
    hold.shown();
    std::vector<int> delays;
    for (int move = 0; move < HaloWindowHold::kMovesAfterShow; ++move) {
        const auto steps = hold.check(holdAt(kWestonCorner));
        EXPECT_TRUE(steps.moveAgain);
        EXPECT_TRUE(steps.log.empty());
        delays.push_back(steps.checkAgainAfterMilliseconds.value_or(0));
    }
    EXPECT_EQ(delays, (std::vector<int>{300, 600, 1200}));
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

TEST(HaloWindowHold, AWindowNotKeptAboveIsRaisedOncePerShowAndThatIsLoggedOnce) {
    HaloWindowHold hold;
    hold.shown();
    const auto first = hold.check(holdAt(kTarget, false));
    EXPECT_TRUE(first.raise);
    EXPECT_FALSE(first.moveAgain);
    ASSERT_EQ(first.log.size(), 1U);
    EXPECT_NE(first.log.front().find("above"), std::string::npos) << first.log.front();
    EXPECT_FALSE(hold.check(holdAt(kTarget, false)).raise) << "once per show";

    hold.shown();
    const auto next = hold.check(holdAt(kWestonCorner, false));
    EXPECT_TRUE(next.raise);
    EXPECT_TRUE(next.moveAgain) << "placement and stacking are held side by side";
    EXPECT_TRUE(next.log.empty()) << "logged once";
}

}  // namespace
}  // namespace ruzovired
