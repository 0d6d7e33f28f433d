#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "chrome/KitVectorMarks.h"

namespace ruzovired {
namespace {

struct MarkCase {
    const char* name;
    KitMark mark;
    // Points of the 16 unit grid the mark covers, and one it leaves open.
    std::vector<QPointF> covered;
    QPointF open;
};

const std::vector<MarkCase> kMarkCases = {
    {"the close cross", KitMark::close, {{8, 8}, {4, 4}, {12, 4}, {4, 12}}, {8, 4}},
    {"the tick", KitMark::tick, {{6.5, 12.5}, {4, 10}, {12, 5.4}}, {4, 4}},
    {"the phone", KitMark::phone, {{4.5, 2.5}, {13, 11.5}, {6, 8}}, {11, 5}},
};

// The mark drawn at two device pixels a point onto a clear 24x24 point image.
QImage drawnAtTwoPixelsAPoint(KitMark mark, const QRectF& rect) {
    QImage image(QSize(48, 48), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    KitVectorMarks::draw(painter, rect, mark, Qt::black);
    return image;
}

TEST(KitVectorMarks, EachMarkCoversItsShapeInsideTheSquareItIsGiven) {
    const QRectF square(10, 20, 32, 32);
    for (const auto& c : kMarkCases) {
        SCOPED_TRACE(c.name);
        const auto outline = KitVectorMarks::outline(c.mark, square);
        EXPECT_TRUE(square.contains(outline.boundingRect())) << "it spills out of its square";
        for (const auto& point : c.covered) {
            EXPECT_TRUE(outline.contains(square.topLeft() + point * 2)) << point.x() << "," << point.y();
        }
        EXPECT_FALSE(outline.contains(square.topLeft() + c.open * 2));
    }
}

TEST(KitVectorMarks, AMarkFitsTheSmallerSideCentredInAWideRectangle) {
    const auto outline = KitVectorMarks::outline(KitMark::close, QRectF(0, 0, 48, 16));
    EXPECT_GE(outline.boundingRect().left(), 16);
    EXPECT_LE(outline.boundingRect().right(), 32);
    EXPECT_TRUE(KitVectorMarks::outline(KitMark::tick, QRectF(0, 0, 0, 10)).isEmpty());
}

// Sharp at the device's resolution: every device pixel inside the outline is fully inked and every
// one clear of it is untouched, whatever fraction of a point the mark sits at.
TEST(KitVectorMarks, AMarkIsDrawnSharpAtTheDevicePixelRatio) {
    const QRectF rect(1.25, 1.25, 20, 20);
    for (const auto& c : kMarkCases) {
        SCOPED_TRACE(c.name);
        const QImage image = drawnAtTwoPixelsAPoint(c.mark, rect);
        const auto outline = KitVectorMarks::outline(c.mark, rect);
        int inside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPointF centre((x + 0.5) / 2, (y + 0.5) / 2);
                const QRectF around(centre - QPointF(0.25, 0.25), QSizeF(0.5, 0.5));
                const int alpha = qAlpha(image.pixel(x, y));
                if (outline.contains(around)) {
                    ++inside;
                    EXPECT_EQ(alpha, 255) << "pixel " << x << "," << y << " inside the mark";
                } else if (!outline.intersects(around)) {
                    EXPECT_EQ(alpha, 0) << "pixel " << x << "," << y << " outside the mark";
                }
            }
        }
        EXPECT_GT(inside, 4) << "the mark has no solid pixels at all";
    }
}

}  // namespace
}  // namespace ruzovired
