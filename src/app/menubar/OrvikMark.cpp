#include "menubar/OrvikMark.h"

#include <algorithm>

#include <QtGui/QTransform>

namespace ruzovired::OrvikMark {
namespace {

// A circle's quarter as a cubic: the control points sit this far along the tangents.
constexpr double kOrvikMarkKappa = 0.5523;

void addOrvikOval(QPainterPath& path, QPointF centre, double rx, double ry) {
    const double kx = rx * kOrvikMarkKappa;
    const double ky = ry * kOrvikMarkKappa;
    const double cx = centre.x();
    const double cy = centre.y();
    path.moveTo(cx, cy - ry);
    path.cubicTo(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
    path.cubicTo(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    path.cubicTo(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    path.cubicTo(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    path.closeSubpath();
}

// The body, an upright oval with a round counter set high, and a tail that leaves its lower left
// and sweeps to the design space's lower-left corner.
QPainterPath orvikDesignOutline() {
    QPainterPath body;
    addOrvikOval(body, {165.5, 270}, 135.5, 192);
    QPainterPath tail;
    tail.moveTo(70, 405);
    tail.cubicTo(58, 455, 30, 500, 3.52753, 520.69078);
    tail.cubicTo(60, 512, 112, 482, 140, 455);
    tail.cubicTo(110, 445, 86, 428, 70, 405);
    tail.closeSubpath();
    QPainterPath counter;
    addOrvikOval(counter, {165.5, 250}, 62, 92);
    return body.united(tail).subtracted(counter);
}

const QPainterPath& orvikDesign() {
    static const QPainterPath design = orvikDesignOutline();
    return design;
}

}  // namespace

QRectF window(Crop crop) {
    return crop == Crop::menuBar ? QRectF(30, 70, 310, 400) : QRectF(3.52753, 77.9465, 297.83114, 442.74428);
}

QPainterPath path(Crop crop, const QRectF& rect) {
    const QRectF shown = window(crop);
    if (rect.isEmpty() || shown.isEmpty()) {
        return {};
    }
    const double scale = std::min(rect.width() / shown.width(), rect.height() / shown.height());
    const QPointF offset(rect.center().x() - shown.center().x() * scale,
                         rect.center().y() - shown.center().y() * scale);
    QTransform transform;
    transform.translate(offset.x(), offset.y());
    transform.scale(scale, scale);
    return transform.map(orvikDesign());
}

}  // namespace ruzovired::OrvikMark
