/*
 * Builds rounded paths and paints floating surfaces from them. A popover is painted from back to
 * front: first the stacked shadow layers, then the fill with its edge, which covers the part of
 * the shadow under the surface.
 */
#include "chrome/KitShapes.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QPainter>

namespace ruzovired::KitShapes {

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    // Half the shorter side is the limit: a radius of 20 on a 100 × 24 rectangle becomes 12.
    const double limited = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, limited, limited);
    return path;
}

QPainterPath innerBorder(const QRectF& rect, double radius, double width) {
    const QRectF inner = rect.adjusted(width, width, -width, -width);
    // The inner radius shrinks with the inset, 8 at width 1 becoming 7, so the ring keeps its
    // thickness round the corners.
    return roundedRect(rect, radius).subtracted(roundedRect(inner, std::max(radius - width, 0.0)));
}

void paintFloatingShadow(QPainter& painter, const QRectF& surface, double radius, const QColor& layer) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int layers = static_cast<int>(std::lround(kFloatingShadowReach - kFloatingShadowDrop));
    // With reach 8 and drop 3 there are 5 layers. They overlap most near the surface, so the
    // shadow fades outwards, ending 5 + 3 = 8 below and 5 − 3 = 2 above.
    for (int spread = layers; spread >= 1; --spread) {
        painter.fillPath(
            roundedRect(surface.translated(0, kFloatingShadowDrop).adjusted(-spread, -spread, spread, spread),
                        radius + spread),
            layer);
    }
    painter.restore();
}

QColor floatingShadowLayer(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(0, 0, 0, 56) : QColor(0, 0, 0, 9);
}

void paintPopoverSurface(QPainter& painter, const QRectF& surface, double radius, ColorScheme scheme,
                         const QColor& fill, const QColor& edge) {
    paintFloatingShadow(painter, surface, radius, floatingShadowLayer(scheme));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 0.5));
    painter.setBrush(fill);
    // Inset by half the 0.5 pen, so the stroke's outer side lands on the surface's edge.
    painter.drawRoundedRect(surface.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    painter.restore();
}

}  // namespace ruzovired::KitShapes
