/*
 * Paints a blurred, tinted rounded rectangle through two temporary images. The shape is drawn as
 * coverage in device pixels, blurred by alternating row and column passes, then used to mask a
 * flat colour. The result is drawn back in logical coordinates at the offset.
 */
#include "halo/cards/shared/HaloShadow.h"

#include <cmath>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "chrome/KitShapes.h"

namespace ruzovired {

namespace {

// One box blur of `box` pixels across the rows (or the columns) of an 8-bit coverage image.
void shadowBoxPass(QImage& image, int box, bool rows) {
    // Slides a window along a copy of each line, since the output overwrites the input. Pixels
    // outside count as zero. `box` must be odd: with 5, `half` is 2 and the window holds exactly
    // five values, so the average stays within 255.
    const int width = image.width();
    const int height = image.height();
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int half = box / 2;
    std::vector<int> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> uchar& { return rows ? image.scanLine(l)[i] : image.scanLine(i)[l]; };
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = at(i);
        }
        int sum = 0;
        for (int i = -half; i <= half; ++i) {
            sum += i >= 0 && i < length ? line[static_cast<std::size_t>(i)] : 0;
        }
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / box);
            const int leaving = i - half;
            const int entering = i + half + 1;
            sum -= leaving >= 0 ? line[static_cast<std::size_t>(leaving)] : 0;
            sum += entering < length ? line[static_cast<std::size_t>(entering)] : 0;
        }
    }
}

}  // namespace

void HaloShadow::paint(QPainter& painter, const QRectF& shape, double cornerRadius) const {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double sigma = radius / 2 * ratio;
    // Three boxes of this odd width approximate a Gaussian of sigma.
    int box = static_cast<int>(std::lround(std::sqrt(4 * sigma * sigma + 1)));
    // Rounds up to an odd size. Radius 12 at ratio 1 gives sigma 6, then 12, then 13; three passes
    // spread 18 px, inside the pad of 19.
    box += box % 2 == 0 ? 1 : 0;
    const double pad = std::ceil(radius * 1.5) + 1;
    const QRectF area = shape.adjusted(-pad, -pad, pad, pad);
    QImage coverage((area.size() * ratio).toSize(), QImage::Format_Alpha8);
    coverage.fill(0);
    {
        // The scope ends this painter before the passes touch the pixels.
        QPainter mask(&coverage);
        mask.setRenderHint(QPainter::Antialiasing);
        mask.scale(ratio, ratio);
        mask.fillPath(KitShapes::roundedRect(shape.translated(-area.topLeft()), cornerRadius), Qt::black);
    }
    if (box > 1) {
        for (int pass = 0; pass < 3; ++pass) {
            shadowBoxPass(coverage, box, true);
            shadowBoxPass(coverage, box, false);
        }
    }
    QImage tinted(coverage.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(colour);
    {
        QPainter tint(&tinted);
        // Keeps the colour in proportion to the coverage, so the colour's own alpha still counts.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, coverage);
    }
    // Set after masking, which needs both images to match pixel for pixel.
    tinted.setDevicePixelRatio(ratio);
    painter.drawImage(area.topLeft() + offset, tinted);
}

}  // namespace ruzovired
