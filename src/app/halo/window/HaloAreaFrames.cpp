/*
 * Caches images of one widget's area by key and puts them into the window through the blit screen.
 * `show` first checks that a frame can be put, then `frame` compares the present look with the
 * stored one, drops the images on a difference and renders the key's image if it is absent. While
 * the look holds, a key must stand for the same pixels.
 */
#include "halo/window/HaloAreaFrames.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include "appearance/AppearanceService.h"
#include "halo/window/HaloBlitScreen.h"

namespace ruzovired {
namespace {

const HaloPlatter* haloAreaPlatter(const QWidget& area) {
    for (const QWidget* widget = &area; widget; widget = widget->parentWidget()) {
        if (const auto* platter = qobject_cast<const HaloPlatter*>(widget)) {
            return platter;
        }
    }
    return nullptr;
}

}  // namespace

HaloAreaFrames::HaloAreaFrames(const QWidget& area) : area_(area) {}

bool HaloAreaFrames::show(int key) {
    HaloBlitScreen& screen = HaloBlitScreen::current();
    const QWidget& window = *area_.window();
    // Checked before `frame`, so no image is rendered that could not be put.
    if (&window == &area_ || !area_.isVisible() || AppearanceService::isSnapshotRendering(&area_) ||
        !screen.canPut(window)) {
        return false;
    }
    const QImage shown = frame(key);
    return !shown.isNull() && screen.put(window, devicePosition(), shown);
}

void HaloAreaFrames::invalidate() {
    frames_.clear();
    look_.reset();
}

QImage HaloAreaFrames::frame(int key) {
    if (area_.window() == &area_ || !area_.isVisible()) {
        return {};
    }
    // An empty `look_`, as at the start and after `invalidate`, differs from every look, so the
    // present one is stored then.
    if (const Look now = look(); now != look_) {
        frames_.clear();
        look_ = now;
    }
    auto& kept = frames_[key];
    if (kept.isNull()) {
        kept = render();
    }
    return kept;
}

bool HaloAreaFrames::same(int key, int otherKey) const {
    const auto one = frames_.find(key);
    const auto other = frames_.find(otherKey);
    // Two null images would compare equal, hence the null test; the last comparison is of pixels,
    // not of keys.
    return one != frames_.end() && other != frames_.end() && !one->second.isNull() &&
           one->second == other->second;
}

QPoint HaloAreaFrames::devicePosition() const {
    const QPoint position = area_.mapTo(area_.window(), QPoint(0, 0));
    // At a ratio of 1.5, position (10, 5) gives (15, 7.5), rounded to (15, 8).
    return (QPointF(position) * area_.devicePixelRatioF()).toPoint();
}

HaloAreaFrames::Look HaloAreaFrames::look() const {
    const QWidget& window = *area_.window();
    const HaloPlatter* platter = haloAreaPlatter(area_);
    return {window.size(),
            QRect(area_.mapTo(&window, QPoint(0, 0)), area_.size()),
            area_.devicePixelRatioF(),
            AppearanceService::scheme(&area_),
            window.autoFillBackground() && !window.testAttribute(Qt::WA_NoSystemBackground),
            platter ? std::optional(platter->look()) : std::nullopt};
}

// The window paints the area as a repaint would: from transparent pixels, its background where it
// fills one, then every widget over the area, bottom up.
QImage HaloAreaFrames::render() const {
    const qreal ratio = area_.devicePixelRatioF();
    // Sized in device pixels: an area of 20 by 10 at ratio 1.5 needs 30 by 15. The ratio set on
    // the image lets the window still paint in logical coordinates.
    QImage image((QSizeF(area_.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QWidget& window = *area_.window();
    const QRect inWindow(area_.mapTo(&window, QPoint(0, 0)), area_.size());
    // The region's top left lands on the target offset, so the area starts at the image's origin.
    window.render(&image, QPoint(0, 0), QRegion(inWindow));
    return image;
}

}  // namespace ruzovired
