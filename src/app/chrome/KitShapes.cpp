#include "chrome/KitShapes.h"

#include <algorithm>

namespace ruzovired::KitShapes {

QPainterPath roundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double limited = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, limited, limited);
    return path;
}

QPainterPath innerBorder(const QRectF& rect, double radius, double width) {
    const QRectF inner = rect.adjusted(width, width, -width, -width);
    return roundedRect(rect, radius).subtracted(roundedRect(inner, std::max(radius - width, 0.0)));
}

}  // namespace ruzovired::KitShapes
