#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "halo/placement/HaloDragTracker.h"
#include "halo/placement/HaloPlacement.h"

namespace ruzovired {

void PrintTo(const HaloRect& rect, std::ostream* out) {
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

namespace {

using HaloPlacement::Rules;

const HaloScreen kLaptop{HaloRect{0, 0, 1440, 900}, HaloRect{0, 0, 1440, 875}, "display-A"};
const QSizeF kCard(300, 60);

Rules presetRules(HaloPosition position) {
    return Rules{false, position, {}};
}

TEST(HaloTargetFrame, PresetsCornerAndAnchorsGiveTheDocumentedFrames) {
    struct Case {
        const char* name;
        Rules rules;
        HaloRect frame;
    };
    const std::vector<Case> cases = {
        {"top centre", presetRules(HaloPosition::topCentre), {570, 807, 300, 60}},
        {"top left", presetRules(HaloPosition::topLeft), {8, 807, 300, 60}},
        {"top right", presetRules(HaloPosition::topRight), {1132, 807, 300, 60}},
        {"custom without an anchor is centred", presetRules(HaloPosition::custom), {570, 807, 300, 60}},
        {"corner card",
         Rules{true, HaloPosition::topLeft, {{"display-A", {0.1, 0.1}}}},
         {1148, 815, 300, 60}},
        {"anchor at the top centre",
         Rules{false, HaloPosition::topLeft, {{"display-A", {0.5, 1.0}}}},
         {570, 815, 300, 60}},
        {"anchor beyond the edges is clamped",
         Rules{false, HaloPosition::topRight, {{"display-A", {1.2, 1.5}}}},
         {1140, 815, 300, 60}},
        {"anchor of another display",
         Rules{false, HaloPosition::topLeft, {{"display-B", {0.9, 0.2}}}},
         {8, 807, 300, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloPlacement::targetFrame(kCard, kLaptop, c.rules), c.frame);
    }
}

TEST(HaloTargetFrame, AHiddenMenuBarPutsTheCardEightPointsBelowTheTop) {
    const HaloScreen noMenuBar{HaloRect{0, 0, 1440, 900}, HaloRect{0, 0, 1440, 900}, "display-A"};
    EXPECT_EQ(HaloPlacement::menuBarHeight(noMenuBar), 0);
    EXPECT_EQ(HaloPlacement::targetFrame(kCard, noMenuBar, presetRules(HaloPosition::topCentre)),
              (HaloRect{570, 832, 300, 60}));
}

TEST(HaloTargetFrame, ACardLargerThanTheVisibleFrameSitsOnItsLeftAndTopEdges) {
    const HaloScreen small{HaloRect{0, 0, 200, 100}, HaloRect{0, 0, 200, 80}, "s"};
    EXPECT_EQ(HaloPlacement::targetFrame(QSizeF(300, 100), small,
                                         Rules{false, HaloPosition::custom, {{"s", {0.5, 0.0}}}}),
              (HaloRect{0, -20, 300, 100}));
}

TEST(HaloWindowFlip, TopCentreIsAtQtYThirtyThreeAndTheFlipIsItsOwnInverse) {
    const QRectF primary(0, 0, 1440, 900);
    const auto frame = HaloPlacement::targetFrame(kCard, kLaptop, presetRules(HaloPosition::topCentre));
    EXPECT_EQ(HaloPlacement::flipY(frame.y, frame.height, primary), 33);
    EXPECT_EQ(HaloPlacement::flipY(33, 60, primary), 807);

    // A second screen to the right, 1080 high, top-aligned with the primary in Qt's coordinates.
    const auto right =
        HaloScreen::fromQt(QRectF(1440, 0, 1920, 1080), QRectF(1440, 27, 1920, 1053), primary, "B");
    EXPECT_EQ(right.frame, (HaloRect{1440, -180, 1920, 1080}));
    EXPECT_EQ(right.visibleFrame, (HaloRect{1440, -180, 1920, 1053}));
}

TEST(HaloDropAnchor, TheTopCentrePointIsMeasuredOnTheScreenThatHoldsIt) {
    const HaloScreen second{HaloRect{1440, 0, 1920, 1080}, HaloRect{1440, 0, 1920, 1080}, "display-B"};
    const std::vector<HaloScreen> screens{kLaptop, second};

    auto dropped = HaloPlacement::dropAnchor(QPointF(570, 815), kCard, screens, kLaptop);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->displayId, "display-A");
    EXPECT_EQ(dropped->anchor, (HaloAnchor{0.5, 1.0}));
    EXPECT_EQ(
        HaloPlacement::targetFrame(
            kCard, kLaptop, Rules{false, HaloPosition::custom, {{dropped->displayId, dropped->anchor}}}),
        (HaloRect{570, 815, 300, 60}));

    dropped = HaloPlacement::dropAnchor(QPointF(2250, 480), kCard, screens, kLaptop);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->displayId, "display-B");
    EXPECT_EQ(dropped->anchor, (HaloAnchor{(2400.0 - 1440) / 1920, 540.0 / 1080}));
}

TEST(HaloDropAnchor, OverNoScreenTheMainScreenTakesUnclampedFractions) {
    auto dropped = HaloPlacement::dropAnchor(QPointF(-450, 900), kCard, {kLaptop}, kLaptop);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->anchor, (HaloAnchor{-300.0 / 1440, 960.0 / 875}));
}

TEST(HaloDropAnchor, NothingIsStoredWithoutAnIdentifierOrAUsableVisibleFrame) {
    struct Case {
        const char* name;
        HaloScreen screen;
    };
    const std::vector<Case> cases = {
        {"no identifier", HaloScreen{kLaptop.frame, kLaptop.visibleFrame, std::nullopt}},
        {"zero-height visible frame", HaloScreen{kLaptop.frame, HaloRect{0, 0, 1440, 0}, "display-A"}},
        {"zero-width visible frame", HaloScreen{kLaptop.frame, HaloRect{0, 0, 0, 875}, "display-A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(HaloPlacement::dropAnchor(QPointF(570, 815), kCard, {c.screen}, c.screen));
    }
    EXPECT_FALSE(HaloPlacement::dropAnchor(QPointF(570, 815), kCard, {}, std::nullopt)) << "no screen at all";
}

TEST(HaloDrag, TravelUnderThreePointsIsNotLiveAndThreePointsMoveThePanelByTheFullTravel) {
    HaloDragTracker below;
    EXPECT_FALSE(below.changed(QPointF(100, 100), QPointF(570, 807)));
    EXPECT_FALSE(below.changed(QPointF(102.9, 100), QPointF(0, 0)));
    EXPECT_FALSE(below.isLive());
    EXPECT_FALSE(below.ended(QPointF(102.9, 100))) << "a tremor stores nothing";
    EXPECT_FALSE(below.isDragging());

    HaloDragTracker live;
    live.changed(QPointF(100, 100), QPointF(570, 807));
    EXPECT_EQ(live.changed(QPointF(103, 100), QPointF(0, 0)), QPointF(573, 807));
    EXPECT_TRUE(live.isLive());
    EXPECT_EQ(live.changed(QPointF(101, 98), QPointF(0, 0)), QPointF(571, 805)) << "live stays live";
    EXPECT_EQ(live.ended(QPointF(150, 50)), QPointF(620, 757));
    EXPECT_FALSE(live.ended(QPointF(150, 50))) << "no drag left to end";
}

TEST(HaloDrag, ANewCardCutsTheDragShortAndSaysWhetherItWasLive) {
    HaloDragTracker tracker;
    EXPECT_FALSE(tracker.cutShort());
    tracker.changed(QPointF(0, 0), QPointF(10, 10));
    EXPECT_FALSE(tracker.cutShort());
    tracker.changed(QPointF(0, 0), QPointF(10, 10));
    tracker.changed(QPointF(0, 5), QPointF(10, 10));
    EXPECT_TRUE(tracker.cutShort());
    EXPECT_FALSE(tracker.isDragging());
}

}  // namespace
}  // namespace ruzovired
