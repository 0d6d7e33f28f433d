#include "menubar/OrvikMark.h"

#include <algorithm>

#include <QtGui/QPainter>
#include <QtGui/QTransform>

namespace ruzovired {

namespace {

// The artwork in design space: a tall ring, its opening set a little off centre so the mark reads
// as a halo seen at an angle. Two closed outlines of cubic curves, filled even-odd.
const QPainterPath& orvikMarkOutline() {
    static const QPainterPath outline = [] {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(QPointF(165, 272), 130, 190);
        path.addEllipse(QPointF(175, 264), 72, 128);
        return path;
    }();
    return outline;
}

}  // namespace

QRectF OrvikMark::window(Crop crop) {
    return crop == Crop::menuBar ? QRectF(30, 70, 310, 400) : QRectF(3.52753, 77.9465, 297.83114, 442.74428);
}

QPainterPath OrvikMark::path(const QRectF& rect) const {
    const QRectF frame = window(crop);
    const double scale = std::min(rect.width() / frame.width(), rect.height() / frame.height());
    const QSizeF drawn = frame.size() * scale;
    const QPointF origin(rect.left() + (rect.width() - drawn.width()) / 2,
                         rect.top() + (rect.height() - drawn.height()) / 2);
    QTransform transform;
    transform.translate(origin.x(), origin.y());
    transform.scale(scale, scale);
    transform.translate(-frame.left(), -frame.top());
    return transform.map(orvikMarkOutline());
}

void OrvikMark::draw(QPainter& painter, const QRectF& rect, const QColor& colour) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(rect), colour);
    painter.restore();
}

}  // namespace ruzovired
