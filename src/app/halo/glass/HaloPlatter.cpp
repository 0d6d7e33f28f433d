#include "halo/glass/HaloPlatter.h"

#include <algorithm>

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "chrome/KitShapes.h"
#include "halo/glass/GlassLegibility.h"
#include "halo/window/HaloWindowMask.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloPlatter::HaloPlatter(std::unique_ptr<QWidget> content, double cornerRadius,
                         std::optional<AdaptiveColor> tint, std::optional<bool> reduceTransparency,
                         QWidget* parent)
    : QWidget(parent),
      cornerRadius_(cornerRadius),
      tint_(std::move(tint)),
      reduceTransparency_(reduceTransparency),
      inputs_([this] { update(); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        layout->addWidget(content.release());
    }
}

void HaloPlatter::setTint(std::optional<AdaptiveColor> tint) {
    if (tint == tint_) {
        return;
    }
    tint_ = std::move(tint);
    update();
}

GlassRendering HaloPlatter::glass() const {
    return AppearanceService::isSnapshotRendering(this) ? GlassRendering::systemDefault()
                                                        : inputs_.storedGlass();
}

HaloPlatter::Kind HaloPlatter::kind() const {
    const bool reduce = reduceTransparency_.value_or(inputs_.systemReduce());
    return reduce || glass().kind() == GlassRendering::Kind::solid ? Kind::solid : Kind::vibrancy;
}

double HaloPlatter::surfaceOpacity() const {
    if (kind() == Kind::solid || AppearanceService::isSnapshotRendering(this)) {
        return 1;
    }
    // Without blur a window behind shows through the text as it is: the look never thins the panel
    // below what keeps the text legible over any desktop.
    return std::max(lookOpacity(glass()), GlassLegibility::haloFloor(AppearanceService::scheme(this)));
}

double HaloPlatter::lookOpacity(const GlassRendering& look) {
    switch (look.kind()) {
        case GlassRendering::Kind::systemDefault:
            return 0.93;
        case GlassRendering::Kind::clear:
            return 0.55;
        case GlassRendering::Kind::tinted:
            return 0.55 + 0.45 * look.opacity();
        case GlassRendering::Kind::solid:
            break;
    }
    return 1;
}

HaloPlatter::Look HaloPlatter::look() const {
    return {size(),
            devicePixelRatioF(),
            AppearanceService::scheme(this),
            kind(),
            surfaceOpacity(),
            tint_,
            HaloWindowMask::shownPart(*this)};
}

void HaloPlatter::paintEvent(QPaintEvent* event) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    const QRectF area(rect());
    // A repaint away from the corners and the outline (a level meter inside a pill) is flat colour.
    // The platter is the lowest layer of its window, and such a repaint comes many times a second:
    // its colour replaces what the window held there instead of blending over it, or a window whose
    // pixels are not cleared before each repaint would thicken the translucent platter behind the
    // clock and the bars with every tick.
    const QRectF flat = area.adjusted(cornerRadius_, 2, -cornerRadius_, -2);
    if (flat.contains(QRectF(event->rect()))) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), P::panelSurface().withOpacity(surfaceOpacity()).resolved(this));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (tint_) {
            painter.fillRect(event->rect(), tint_->withOpacity(0.16).resolved(this));
        }
        return;
    }
    const Look current = look();
    if (AppearanceService::isSnapshotRendering(this)) {
        draw(painter, current);
        return;
    }
    // The pulse beside the pill's marker repaints a corner 30 times a second: the platter is drawn
    // once per look and size, and each of those repaints copies its part (replacing, as above).
    if (current != drawnLook_) {
        const QSize pixels = (QSizeF(current.size) * current.ratio).toSize();
        drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn_.setDevicePixelRatio(current.ratio);
        drawn_.fill(Qt::transparent);
        QPainter offscreen(&drawn_);
        draw(offscreen, current);
        drawnLook_ = current;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), drawn_);
}

void HaloPlatter::draw(QPainter& painter, const Look& look) const {
    namespace P = LibraryPalette;
    const QRectF area(QPointF(0, 0), QSizeF(look.size));
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = KitShapes::roundedRect(area, cornerRadius_);
    // The mask is whole pixels and the shape's edge is antialiased: a pixel the mask lets through
    // but the shape covers only in part would show the black of the window's unblended alpha.
    for (const QRect& pixels : look.masked) {
        painter.fillRect(pixels, P::panelSurface().resolved(look.scheme));
        if (look.tint) {
            painter.fillRect(pixels, look.tint->withOpacity(0.16).resolved(look.scheme));
        }
    }
    painter.setClipPath(shape);

    painter.fillPath(shape, P::panelSurface().withOpacity(look.opacity).resolved(look.scheme));
    if (look.tint) {
        painter.fillPath(shape, look.tint->withOpacity(0.16).resolved(look.scheme));
    }
    const AdaptiveColor& outline = look.kind == Kind::solid ? P::borderStrong() : P::hairline();
    painter.strokePath(shape, QPen(outline.resolved(look.scheme), 1));
    if (look.tint) {
        painter.fillPath(KitShapes::innerBorder(area, cornerRadius_, 1),
                         look.tint->withOpacity(0.6).resolved(look.scheme));
    }
}

}  // namespace ruzovired
