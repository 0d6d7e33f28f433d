/*
 * Checks where the status menu opens, using plain rectangles and no window. place() takes an
 * anchor, the whole screen, its available part and the menu's size. The anchor is a click point,
 * an icon's rectangle or, when there was no click, the area that trayArea() derives from the
 * screen and the panel's reserved edge.
 */
#include <gtest/gtest.h>

#include <vector>

#include "menubar/StatusMenuPlacement.h"

namespace ruzovired::testing {
namespace {

using StatusMenuPlacement::pointAnchor;

const QRect fullHd(0, 0, 1920, 1080);
const QSize menuSize(300, 400);

TEST(StatusMenuPlacement, TheMenuOpensBesideTheClickAwayFromItsPanelAndInsideTheAvailableArea) {
    struct Case {
        const char* name;
        QRect anchor;
        QRect screen;
        QRect available;
        QSize menu;
        QRect placed;
    };
    // For the click at 1880 a menu 300 wide would end at 2180, so it is moved left to 1920 - 300 =
    // 1620. The top panel reserves 32, so y is 32 and not 14. Above a bottom panel the menu ends
    // where the available area does: 1040 - 400 = 640. Where nothing is reserved it clears the
    // click itself, at 13 below a click at 12, or at 890 - 400 = 490 above one at 890.
    const std::vector<Case> cases{
        {"a top panel's tray, right end", pointAnchor({1880, 14}), fullHd, QRect(0, 32, 1920, 1048), menuSize,
         QRect(1620, 32, 300, 400)},
        {"a top panel's tray, further left", pointAnchor({1200, 14}), fullHd, QRect(0, 32, 1920, 1048),
         menuSize, QRect(1200, 32, 300, 400)},
        {"a bottom panel's tray", pointAnchor({1880, 1060}), fullHd, QRect(0, 0, 1920, 1040), menuSize,
         QRect(1620, 640, 300, 400)},
        {"a bottom panel's tray, in the middle", pointAnchor({900, 1060}), fullHd, QRect(0, 0, 1920, 1040),
         menuSize, QRect(900, 640, 300, 400)},
        {"a left panel's tray", pointAnchor({20, 1000}), fullHd, QRect(48, 0, 1872, 1080), menuSize,
         QRect(48, 680, 300, 400)},
        {"a right panel's tray", pointAnchor({1900, 500}), fullHd, QRect(0, 0, 1872, 1080), menuSize,
         QRect(1572, 500, 300, 400)},
        {"a Wayland top bar that reserves nothing", pointAnchor({1420, 12}), QRect(0, 0, 1440, 900),
         QRect(0, 0, 1440, 900), menuSize, QRect(1140, 13, 300, 400)},
        {"a Wayland bottom panel that reserves nothing", pointAnchor({700, 890}), QRect(0, 0, 1440, 900),
         QRect(0, 0, 1440, 900), menuSize, QRect(700, 490, 300, 400)},
        {"a second screen's top panel", pointAnchor({4400, 10}), QRect(1920, 0, 2560, 1440),
         QRect(1920, 28, 2560, 1412), menuSize, QRect(4180, 28, 300, 400)},
        {"an XEmbed icon in a top panel", QRect(1850, 4, 24, 24), fullHd, QRect(0, 32, 1920, 1048), menuSize,
         QRect(1620, 32, 300, 400)},
        {"an XEmbed icon in a bottom panel", QRect(1000, 1052, 24, 24), fullHd, QRect(0, 0, 1920, 1040),
         menuSize, QRect(1000, 640, 300, 400)},
        {"a menu taller than the screen starts at its top", pointAnchor({1880, 14}), fullHd,
         QRect(0, 32, 1920, 1048), QSize(300, 1200), QRect(1620, 32, 300, 1200)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusMenuPlacement::place(c.anchor, c.screen, c.available, c.menu), c.placed) << c.name;
    }
}

TEST(StatusMenuPlacement, WithoutAClickTheMenuGoesToTheTrailingEndOfThePanelEdge) {
    struct Case {
        const char* name;
        QRect screen;
        QRect available;
        QRect placed;
    };
    // The trailing end is the right on a top or bottom panel and the bottom on a side panel, where
    // y is 1080 - 400 = 680. With nothing reserved the top right is assumed, and the menu starts
    // one below the edge.
    const std::vector<Case> cases{
        {"nothing reserved: the top right", QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900),
         QRect(1140, 1, 300, 400)},
        {"a top panel", fullHd, QRect(0, 32, 1920, 1048), QRect(1620, 32, 300, 400)},
        {"a bottom panel", fullHd, QRect(0, 0, 1920, 1040), QRect(1620, 640, 300, 400)},
        {"a left panel", fullHd, QRect(48, 0, 1872, 1080), QRect(48, 680, 300, 400)},
        {"a right panel", fullHd, QRect(0, 0, 1872, 1080), QRect(1572, 680, 300, 400)},
    };
    for (const auto& c : cases) {
        // The derived area goes through the same place() as a click, so both ways of opening share
        // one set of rules.
        const QRect tray = StatusMenuPlacement::trayArea(c.screen, c.available);
        EXPECT_EQ(StatusMenuPlacement::place(tray, c.screen, c.available, menuSize), c.placed) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired::testing
