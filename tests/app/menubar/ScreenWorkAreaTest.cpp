/*
 * Checks how a window manager's work area, in device pixels, becomes the usable part of one screen
 * in Qt coordinates. Each case gives the work area, the screen's Qt rectangle and the pixel ratio.
 */
#include <gtest/gtest.h>

#include <vector>

#include "menubar/ScreenWorkArea.h"

namespace ruzovired::testing {
namespace {

TEST(ScreenWorkArea, TheWindowManagersWorkAreaIsMetWithTheScreenInQtCoordinates) {
    struct Case {
        const char* name;
        QRect workArea;
        QRect screen;
        qreal ratio;
        QRect available;
    };
    const std::vector<Case> cases{
        {"a top panel of 26 px", QRect(0, 26, 1920, 1054), QRect(0, 0, 1920, 1080), 1,
         QRect(0, 26, 1920, 1054)},
        {"a bottom panel of 44 px", QRect(0, 0, 1920, 1036), QRect(0, 0, 1920, 1080), 1,
         QRect(0, 0, 1920, 1036)},
        {"the second screen of two side by side", QRect(0, 26, 3840, 1054), QRect(1920, 0, 1920, 1080), 1,
         QRect(1920, 26, 1920, 1054)},
        {"twice the pixels a Qt pixel", QRect(0, 52, 3840, 2108), QRect(0, 0, 1920, 1080), 2,
         QRect(0, 26, 1920, 1054)},
        {"an odd panel at one and a half, never under it", QRect(0, 41, 2880, 1579), QRect(0, 0, 1920, 1080),
         1.5, QRect(0, 28, 1920, 1052)},
        {"a work area off the screen", QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), 1, QRect()},
    };
    // At ratio 1.5 a panel of 41 px ends at 27.3, which rounds up to 28; the bottom, 1620 px, is
    // 1080, leaving a height of 1052. With no overlap the result must equal a default QRect, not
    // just any empty one.
    for (const auto& c : cases)
        EXPECT_EQ(ScreenWorkArea::onScreen(c.workArea, c.screen, c.ratio), c.available) << c.name;
}

}  // namespace
}  // namespace ruzovired::testing
