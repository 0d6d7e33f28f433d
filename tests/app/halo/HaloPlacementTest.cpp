/*
 * Checks where the Halo's card lands on a screen and how a drag turns into a stored place, using
 * plain numbers with no window shown. Frames have their origin at the bottom left with y growing
 * upwards, and flipY converts to and from Qt's downward y. The placement functions are given
 * sizes, screens and rules as arguments, and a dropped origin becomes an anchor that targetFrame
 * can turn back into the same frame. The drag tracker is the stateful part: its tests depend on
 * the order of the changed, ended and cutShort calls.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "halo/placement/HaloDragTracker.h"
#include "halo/placement/HaloPlacement.h"

namespace ruzovired {

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it
// sits beside the rectangle's type and outside the unnamed namespace below.
void PrintTo(const HaloRect& rect, std::ostream* out) {
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

namespace {

using HaloPlacement::Rules;

// The visible frame stops 25 short of the full height, which is the menu bar's strip, so the y
// values expected below are measured down from 875 and not from 900.
const HaloScreen kLaptop{HaloRect{0, 0, 1440, 900}, HaloRect{0, 0, 1440, 875}, "display-A"};
const QSizeF kCard(300, 60);

// The leading false means this is not a corner card; the anchors and the banner area are left
// empty so that the preset alone decides.
Rules presetRules(HaloPosition position) {
    return Rules{false, position, {}, std::nullopt};
}

TEST(HaloTargetFrame, PresetsCornerAndAnchorsGiveTheDocumentedFrames) {
    struct Case {
        const char* name;
        Rules rules;
        HaloRect frame;
    };
    // Presets keep 8 points from the visible edges: 875 - 60 - 8 = 807, and 1440 - 300 - 8 = 1132
    // on the right. Anchors have no such margin: 0.5, 1.0 puts the card's top centre at 720, 875,
    // so its origin is 570, 815. The corner card ignores its stored anchor and reaches 8 past the
    // right edge, 1148 + 300 = 1448. An anchor stored for another display leaves the preset in
    // force.
    const std::vector<Case> cases = {
        {"top centre", presetRules(HaloPosition::topCentre), {570, 807, 300, 60}},
        {"top left", presetRules(HaloPosition::topLeft), {8, 807, 300, 60}},
        {"top right", presetRules(HaloPosition::topRight), {1132, 807, 300, 60}},
        {"custom without an anchor is centred", presetRules(HaloPosition::custom), {570, 807, 300, 60}},
        {"corner card",
         Rules{true, HaloPosition::topLeft, {{"display-A", {0.1, 0.1}}}, std::nullopt},
         {1148, 815, 300, 60}},
        {"anchor at the top centre",
         Rules{false, HaloPosition::topLeft, {{"display-A", {0.5, 1.0}}}, std::nullopt},
         {570, 815, 300, 60}},
        {"anchor beyond the edges is clamped",
         Rules{false, HaloPosition::topRight, {{"display-A", {1.2, 1.5}}}, std::nullopt},
         {1140, 815, 300, 60}},
        {"anchor of another display",
         Rules{false, HaloPosition::topLeft, {{"display-B", {0.9, 0.2}}}, std::nullopt},
         {8, 807, 300, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloPlacement::targetFrame(kCard, kLaptop, c.rules), c.frame);
    }
}

TEST(HaloTargetFrame, UnderTopCentreBannersThePresetPlacesThatMeetTheirBandGoBelowIt) {
    // A band 500 wide and 80 high: on the 1440 wide screen it spans x 470 to 970.
    const HaloBannerArea banners{500, 80};
    // Takes the rules by value, so each row gets its own copy with the band added.
    auto withBanners = [&](Rules rules) {
        rules.bannerArea = banners;
        return rules;
    };
    struct Case {
        const char* name;
        Rules rules;
        QSizeF size;
        HaloRect frame;
    };
    // A card that meets the band moves down by its full height, 807 - 80 = 727, which keeps the 8
    // point gap below it. The two wide cards pin the boundary: 8 + 463 = 471 crosses the band's
    // left edge at 470, while 8 + 462 = 470 only touches it and stays up. Anchored and corner
    // cards do not move even where they overlap the band.
    const std::vector<Case> cases = {
        {"top centre", withBanners(presetRules(HaloPosition::topCentre)), kCard, {570, 727, 300, 60}},
        {"custom without an anchor",
         withBanners(presetRules(HaloPosition::custom)),
         kCard,
         {570, 727, 300, 60}},
        {"top left clear of the band",
         withBanners(presetRules(HaloPosition::topLeft)),
         kCard,
         {8, 807, 300, 60}},
        {"top right clear of the band",
         withBanners(presetRules(HaloPosition::topRight)),
         kCard,
         {1132, 807, 300, 60}},
        {"top left wide enough to reach the band",
         withBanners(presetRules(HaloPosition::topLeft)),
         QSizeF(463, 60),
         {8, 727, 463, 60}},
        {"top left ending where the band begins",
         withBanners(presetRules(HaloPosition::topLeft)),
         QSizeF(462, 60),
         {8, 807, 462, 60}},
        {"the user's anchor stands",
         withBanners(Rules{false, HaloPosition::custom, {{"display-A", {0.5, 1.0}}}, std::nullopt}),
         kCard,
         {570, 815, 300, 60}},
        {"the corner card stands",
         withBanners(Rules{true, HaloPosition::topCentre, {}, std::nullopt}),
         kCard,
         {1148, 815, 300, 60}},
        {"no banners", presetRules(HaloPosition::topCentre), kCard, {570, 807, 300, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloPlacement::targetFrame(c.size, kLaptop, c.rules), c.frame);
    }
}

TEST(HaloBannerAreaOfDesktop, OnlyGnomeShellShowsItsBannersAtTheTopCentre) {
    struct Case {
        const char* currentDesktops;
        bool banners;
    };
    // The names are matched as whole entries of a colon-separated list, so GNOMEISH does not
    // count. A Flashback entry rules the band out even though GNOME follows it in the list.
    const std::vector<Case> cases = {
        {"GNOME", true},
        {"ubuntu:GNOME", true},
        {"GNOME-Classic:GNOME", true},
        {"GNOME-Flashback:GNOME", false},
        {"XFCE", false},
        {"KDE", false},
        {"", false},
        {"GNOMEISH", false},
        {"X-Cinnamon", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.currentDesktops);
        const auto area = HaloBannerArea::forDesktop(c.currentDesktops);
        EXPECT_EQ(area.has_value(), c.banners);
        if (area) {
            // Wide enough for the Shell's 34em banner, deep enough for a collapsed one.
            EXPECT_GT(area->width, 490);
            EXPECT_GE(area->height, 72);
        }
    }
}

// With the visible frame reaching the full 900, the same preset gives 900 - 60 - 8 = 832.
TEST(HaloTargetFrame, AHiddenMenuBarPutsTheCardEightPointsBelowTheTop) {
    const HaloScreen noMenuBar{HaloRect{0, 0, 1440, 900}, HaloRect{0, 0, 1440, 900}, "display-A"};
    EXPECT_EQ(HaloPlacement::menuBarHeight(noMenuBar), 0);
    EXPECT_EQ(HaloPlacement::targetFrame(kCard, noMenuBar, presetRules(HaloPosition::topCentre)),
              (HaloRect{570, 832, 300, 60}));
}

// The anchor asks for x = 100 - 150 = -50 and y = 0 - 100 = -100. Neither axis can fit, so the
// left and top edges win: x is 0 and y is 80 - 100 = -20, with the overflow going right and down.
TEST(HaloTargetFrame, ACardLargerThanTheVisibleFrameSitsOnItsLeftAndTopEdges) {
    const HaloScreen small{HaloRect{0, 0, 200, 100}, HaloRect{0, 0, 200, 80}, "s"};
    EXPECT_EQ(
        HaloPlacement::targetFrame(QSizeF(300, 100), small,
                                   Rules{false, HaloPosition::custom, {{"s", {0.5, 0.0}}}, std::nullopt}),
        (HaloRect{0, -20, 300, 100}));
}

// The flip is primary height - y - height: 900 - 807 - 60 = 33, and 900 - 33 - 60 = 807 back
// again.
TEST(HaloWindowFlip, TopCentreIsAtQtYThirtyThreeAndTheFlipIsItsOwnInverse) {
    const QRectF primary(0, 0, 1440, 900);
    const auto frame = HaloPlacement::targetFrame(kCard, kLaptop, presetRules(HaloPosition::topCentre));
    EXPECT_EQ(HaloPlacement::flipY(frame.y, frame.height, primary), 33);
    EXPECT_EQ(HaloPlacement::flipY(33, 60, primary), 807);

    // A second screen to the right, 1080 high, top-aligned with the primary in Qt's coordinates.
    const auto right =
        HaloScreen::fromQt(QRectF(1440, 0, 1920, 1080), QRectF(1440, 27, 1920, 1053), primary, "B");
    // The primary's height is used for every screen, so a taller one reaches below zero: 900 - 0 -
    // 1080 = -180. Its visible frame gives 900 - 27 - 1053 = -180 too, as the strip is taken from
    // the top.
    EXPECT_EQ(right.frame, (HaloRect{1440, -180, 1920, 1080}));
    EXPECT_EQ(right.visibleFrame, (HaloRect{1440, -180, 1920, 1053}));
}

TEST(HaloDropAnchor, TheTopCentrePointIsMeasuredOnTheScreenThatHoldsIt) {
    const HaloScreen second{HaloRect{1440, 0, 1920, 1080}, HaloRect{1440, 0, 1920, 1080}, "display-B"};
    const std::vector<HaloScreen> screens{kLaptop, second};

    // The measured point is the middle of the card's top edge, 570 + 150 and 815 + 60, or 720,
    // 875. Divided by the visible size that is 0.5, 1.0, and placing the card by it returns the
    // dropped origin.
    auto dropped = HaloPlacement::dropAnchor(QPointF(570, 815), kCard, screens, kLaptop);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->displayId, "display-A");
    EXPECT_EQ(dropped->anchor, (HaloAnchor{0.5, 1.0}));
    EXPECT_EQ(HaloPlacement::targetFrame(
                  kCard, kLaptop,
                  Rules{false, HaloPosition::custom, {{dropped->displayId, dropped->anchor}}, std::nullopt}),
              (HaloRect{570, 815, 300, 60}));

    // The top centre is 2400, 540, inside the second screen; its left edge is subtracted before
    // dividing, so x is 960 / 1920 and not 2400 / 1920.
    dropped = HaloPlacement::dropAnchor(QPointF(2250, 480), kCard, screens, kLaptop);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->displayId, "display-B");
    EXPECT_EQ(dropped->anchor, (HaloAnchor{(2400.0 - 1440) / 1920, 540.0 / 1080}));
}

// The point -300, 960 lies outside the screen and is stored as it is. The clamping happens in
// targetFrame, when the anchor is used.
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
    // An anchor is keyed by the display's identifier and divides by the visible width and height,
    // so each of these lacks something the result needs.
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
    // Travel is 2.9, just under the threshold. The panel origin passed here differs from the first
    // call's on purpose: only the origin given when the drag begins counts.
    EXPECT_FALSE(below.changed(QPointF(102.9, 100), QPointF(0, 0)));
    EXPECT_FALSE(below.isLive());
    EXPECT_FALSE(below.ended(QPointF(102.9, 100))) << "a tremor stores nothing";
    EXPECT_FALSE(below.isDragging());

    HaloDragTracker live;
    live.changed(QPointF(100, 100), QPointF(570, 807));
    EXPECT_EQ(live.changed(QPointF(103, 100), QPointF(0, 0)), QPointF(573, 807));
    EXPECT_TRUE(live.isLive());
    // The pointer is now about 2.2 from its start, under the threshold again, yet the panel keeps
    // following: 570 + 1, 807 - 2.
    EXPECT_EQ(live.changed(QPointF(101, 98), QPointF(0, 0)), QPointF(571, 805)) << "live stays live";
    EXPECT_EQ(live.ended(QPointF(150, 50)), QPointF(620, 757));
    EXPECT_FALSE(live.ended(QPointF(150, 50))) << "no drag left to end";
}

TEST(HaloDrag, ANewCardCutsTheDragShortAndSaysWhetherItWasLive) {
    HaloDragTracker tracker;
    EXPECT_FALSE(tracker.cutShort());
    tracker.changed(QPointF(0, 0), QPointF(10, 10));
    // A drag that has not gone live is dropped as well, but the answer is false because the panel
    // never moved.
    EXPECT_FALSE(tracker.cutShort());
    tracker.changed(QPointF(0, 0), QPointF(10, 10));
    tracker.changed(QPointF(0, 5), QPointF(10, 10));
    EXPECT_TRUE(tracker.cutShort());
    EXPECT_FALSE(tracker.isDragging());
}

}  // namespace
}  // namespace ruzovired
