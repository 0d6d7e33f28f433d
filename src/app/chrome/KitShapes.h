#pragma once

#include <QtCore/QRectF>
#include <QtGui/QPainterPath>

namespace ruzovired::KitShapes {

// The kit's "continuous" corners: plain rounded rectangles here.
QPainterPath roundedRect(const QRectF& rect, double radius);
// A stroke of `width` drawn inside the shape's edge.
QPainterPath innerBorder(const QRectF& rect, double radius, double width);

}  // namespace ruzovired::KitShapes
