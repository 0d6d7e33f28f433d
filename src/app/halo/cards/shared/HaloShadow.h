#pragma once

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtGui/QColor>

class QPainter;

namespace ruzovired {

// A soft shadow of a rounded rectangle drawn by hand (a graphics effect would not survive rendering
// a widget into an image): the shape's coverage blurred by three box passes to about a Gaussian of
// half the radius, tinted, and drawn at an offset behind whatever is painted next. Deterministic.
struct HaloShadow {
    QColor colour;
    double radius = 0;
    QPointF offset;

    void paint(QPainter& painter, const QRectF& shape, double cornerRadius) const;
};

}  // namespace ruzovired
