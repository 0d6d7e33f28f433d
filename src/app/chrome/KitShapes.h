#pragma once

#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>

#include "appearance/ColorScheme.h"

class QPainter;

namespace ruzovired::KitShapes {

// The kit's "continuous" corners: plain rounded rectangles here.
QPainterPath roundedRect(const QRectF& rect, double radius);
// A stroke of `width` drawn inside the shape's edge.
QPainterPath innerBorder(const QRectF& rect, double radius, double width);

// How far a floating surface's shadow reaches beyond it, and how much darker it falls below it.
inline constexpr double kFloatingShadowReach = 8;
inline constexpr double kFloatingShadowDrop = 3;
// The soft shadow of a surface floating over others: layers of `layer` spreading out to the reach
// and dropped a little, so the surface stands clear of what it covers. Leaves the painter as it was.
void paintFloatingShadow(QPainter& painter, const QRectF& surface, double radius, const QColor& layer);
// One layer of that shadow in the scheme: a dark surface needs a deeper one to show at all.
QColor floatingShadowLayer(ColorScheme scheme);
// A popover's surface: its floating shadow, the fill and a hairline edge that only catches the
// light, so it reads as a layer above the page rather than an outlined box. Leaves the painter as
// it was.
void paintPopoverSurface(QPainter& painter, const QRectF& surface, double radius, ColorScheme scheme,
                         const QColor& fill, const QColor& edge);

}  // namespace ruzovired::KitShapes
