#pragma once

#include <QtCore/QPointF>
#include <QtCore/QSizeF>

namespace ruzovired {

// A rectangle in the Halo's placement coordinates: points, origin at the bottom-left of the primary
// display, y growing upward. (x, y) is the bottom-left corner.
struct HaloRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    QPointF origin() const { return {x, y}; }
    QSizeF size() const { return {width, height}; }

    // The minimum edges belong to the rectangle, the maximum edges do not.
    bool contains(QPointF point) const {
        return point.x() >= minX() && point.x() < maxX() && point.y() >= minY() && point.y() < maxY();
    }

    bool operator==(const HaloRect&) const = default;
};

}  // namespace ruzovired
