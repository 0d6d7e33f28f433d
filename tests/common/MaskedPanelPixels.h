#pragma once

#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

namespace ruzovired {

// How many pixels the window's mask lets through that its rendering leaves less than opaque:
// without a compositor each of them shows the window's black. The window must have a mask.
inline int maskedPixelsLeftTranslucent(QWidget& window) {
    const QRegion mask = window.mask();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Rendering a masked widget places the mask's bounding rectangle at the offset given.
    window.render(&image, mask.boundingRect().topLeft());
    int translucent = 0;
    for (const QRect& band : mask) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                translucent += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
            }
        }
    }
    return translucent;
}

}  // namespace ruzovired
