#include <gtest/gtest.h>

#include "menubar/OrvikMark.h"

namespace ruzovired {
namespace {

TEST(OrvikMark, EachCropFitsItsWindowCentredInTheRectangle) {
    struct Case {
        const char* name;
        OrvikMark::Crop crop;
        QRectF rect;
        QRectF fitted;
    };
    // menuBar: 310 × 400, aspect 0.775.
    const std::vector<Case> fits{
        {"height-bound", OrvikMark::Crop::menuBar, QRectF(0, 0, 100, 40), QRectF(34.5, 0, 31, 40)},
        {"width-bound", OrvikMark::Crop::menuBar, QRectF(10, 10, 31, 400), QRectF(10, 190, 31, 40)},
    };
    for (const auto& c : fits) {
        const QRectF bounds = OrvikMark::path(c.crop, c.rect).boundingRect();
        EXPECT_TRUE(c.fitted.adjusted(-0.01, -0.01, 0.01, 0.01).contains(bounds)) << c.name;
        EXPECT_NEAR(bounds.center().x(), c.fitted.center().x(), c.fitted.width() * 0.1) << c.name;
    }
    for (const auto crop : {OrvikMark::Crop::menuBar, OrvikMark::Crop::full}) {
        const QRectF rect(0, 0, 64, 64);
        EXPECT_TRUE(rect.contains(OrvikMark::path(crop, rect).boundingRect()))
            << "the artwork lies in each window";
    }
    EXPECT_NEAR(
        OrvikMark::window(OrvikMark::Crop::full).width() / OrvikMark::window(OrvikMark::Crop::full).height(),
        0.6727, 0.0001);
}

TEST(OrvikMark, TheMarkIsARingWithAnOpening) {
    const auto path = OrvikMark::path(OrvikMark::Crop::menuBar, QRectF(0, 0, 310, 400));
    const QRectF bounds = path.boundingRect();
    EXPECT_TRUE(path.contains(QPointF(bounds.left() + 8, bounds.center().y())));
    EXPECT_FALSE(path.contains(bounds.center())) << "the middle is open";
}

}  // namespace
}  // namespace ruzovired
