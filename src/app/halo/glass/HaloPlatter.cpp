#include "halo/glass/HaloPlatter.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include "appearance/AppearanceService.h"
#include "chrome/KitShapes.h"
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
    const auto look = glass();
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

void HaloPlatter::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const QPainterPath shape = KitShapes::roundedRect(area, cornerRadius_);
    painter.setClipPath(shape);

    painter.fillPath(shape, P::panelSurface().withOpacity(surfaceOpacity()).resolved(this));
    if (tint_) {
        painter.fillPath(shape, tint_->withOpacity(0.16).resolved(this));
    }
    const AdaptiveColor& outline = kind() == Kind::solid ? P::borderStrong() : P::hairline();
    painter.strokePath(shape, QPen(outline.resolved(this), 1));
    if (tint_) {
        painter.fillPath(KitShapes::innerBorder(area, cornerRadius_, 1),
                         tint_->withOpacity(0.6).resolved(this));
    }
}

}  // namespace ruzovired
