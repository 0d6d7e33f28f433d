/*
 * Checks the mark's vector outline by geometry alone, with no widget or painting. A helper works
 * out where a crop's window should land in a rectangle, and the tests compare the bounds, overlap
 * and centre of the returned path with that place.
 */
#include <gtest/gtest.h>

#include "menubar/OrvikMark.h"

namespace ruzovired {
namespace {

// The window of a crop scaled by the smaller ratio and centred in the rectangle.
QRectF orvikFitted(OrvikMark::Crop crop, const QRectF& rect) {
    const QRectF window = OrvikMark::window(crop);
    // The smaller ratio keeps the whole window inside. For the menu bar crop, whose sides are
    // 0.775 to 1, a 100 by 40 rectangle is bound by its height and gives a window 31 wide and 40
    // tall.
    const double scale = std::min(rect.width() / window.width(), rect.height() / window.height());
    const QSizeF size(window.width() * scale, window.height() * scale);
    return QRectF(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

TEST(OrvikMark, TheWholeMarkFitsItsWindowCentredInTheRectangle) {
    struct Case {
        const char* name;
        QRectF rect;
    };
    const std::vector<Case> fits{{"height-bound", QRectF(0, 0, 100, 40)},
                                 {"width-bound", QRectF(10, 10, 31, 400)},
                                 {"square", QRectF(0, 0, 64, 64)}};
    for (const auto& c : fits) {
        const QRectF fitted = orvikFitted(OrvikMark::Crop::full, c.rect);
        const QRectF bounds = OrvikMark::path(OrvikMark::Crop::full, c.rect).boundingRect();
        // The hundredth of a unit on each side absorbs rounding in the scaled curves.
        EXPECT_TRUE(fitted.adjusted(-0.01, -0.01, 0.01, 0.01).contains(bounds)) << c.name;
        EXPECT_NEAR(bounds.center().x(), fitted.center().x(), fitted.width() * 0.1) << c.name;
    }
    EXPECT_NEAR(
        OrvikMark::window(OrvikMark::Crop::full).width() / OrvikMark::window(OrvikMark::Crop::full).height(),
        0.6727, 0.0001);
    EXPECT_NEAR(OrvikMark::window(OrvikMark::Crop::menuBar).width() /
                    OrvikMark::window(OrvikMark::Crop::menuBar).height(),
                0.775, 0.0001);
}

TEST(OrvikMark, TheMenuBarCropShowsTheMarkInItsFittedWindow) {
    const QRectF rect(0, 0, 100, 40);
    const QRectF fitted = orvikFitted(OrvikMark::Crop::menuBar, rect);
    const QPainterPath path = OrvikMark::path(OrvikMark::Crop::menuBar, rect);
    EXPECT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.intersects(fitted)) << "the crop's window holds part of the mark";
}

TEST(OrvikMark, TheMarksCounterIsAHole) {
    // 310 by 400 has the crop's own ratio of 0.775, so the window fills the rectangle with no
    // margin.
    const auto path = OrvikMark::path(OrvikMark::Crop::menuBar, QRectF(0, 0, 310, 400));
    EXPECT_FALSE(path.isEmpty());
    EXPECT_FALSE(path.contains(path.boundingRect().center())) << "the middle is open";
}

}  // namespace
}  // namespace ruzovired
