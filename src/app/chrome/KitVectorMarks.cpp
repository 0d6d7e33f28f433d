/*
 * Turns a mark into a filled path and paints it. Each mark is described on a fixed square grid,
 * either as stroked lines or as a closed curve, then mapped onto the target rectangle as geometry,
 * so stroke widths grow with the mark. Nothing is cached; the path is built anew at each call.
 */
#include "chrome/KitVectorMarks.h"

#include <algorithm>
#include <initializer_list>

#include <QtGui/QPainter>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QTransform>

namespace ruzovired::KitVectorMarks {
namespace {

// The marks are drawn on a 16 unit square, as the symbol drawings are.
constexpr double kMarkGrid = 16;
// In grid units. Half of it, 1.2, lies on each side of a line, so the close mark, whose points run
// from 3 to 13, covers 1.8 to 14.2 and stays within the grid.
constexpr double kMarkStroke = 2.4;

// The stroked outline of polylines drawn on the grid, each a run of points.
QPainterPath strokedLines(std::initializer_list<std::initializer_list<QPointF>> lines) {
    QPainterPath centre;
    for (const auto& line : lines) {
        // An empty run has no first point to move to.
        if (line.size() == 0) {
            continue;
        }
        const auto* point = line.begin();
        centre.moveTo(*point);
        for (++point; point != line.end(); ++point) {
            centre.lineTo(*point);
        }
    }
    QPainterPathStroker stroker;
    stroker.setWidth(kMarkStroke);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Merges strokes that cross, as in the close mark, into one outline without overlapping parts.
    return stroker.createStroke(centre).simplified();
}

// A handset, its earpiece at the top left.
QPainterPath phoneOnGrid() {
    QPainterPath shape;
    shape.moveTo(4.2, 1.3);
    shape.cubicTo(4.7, 1, 5.3, 1.1, 5.6, 1.6);
    shape.lineTo(7.1, 3.9);
    shape.cubicTo(7.4, 4.4, 7.3, 5, 6.9, 5.4);
    shape.lineTo(5.9, 6.3);
    shape.cubicTo(6.6, 7.9, 7.9, 9.2, 9.5, 9.9);
    shape.lineTo(10.4, 8.9);
    shape.cubicTo(10.8, 8.5, 11.4, 8.4, 11.9, 8.7);
    shape.lineTo(14.2, 10.2);
    shape.cubicTo(14.7, 10.5, 14.8, 11.1, 14.5, 11.6);
    shape.lineTo(13.7, 12.9);
    shape.cubicTo(13.2, 13.7, 12.2, 14.1, 11.3, 13.8);
    shape.cubicTo(7.4, 12.6, 3.4, 8.6, 2.2, 4.9);
    shape.cubicTo(1.9, 4, 2.3, 3, 3.1, 2.5);
    shape.closeSubpath();
    return shape;
}

QPainterPath markOnGrid(KitMark mark) {
    switch (mark) {
        case KitMark::close:
            return strokedLines({{{3, 3}, {13, 13}}, {{13, 3}, {3, 13}}});
        case KitMark::tick:
            return strokedLines({{{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}});
        case KitMark::phone:
            return phoneOnGrid();
    }
    // Reached just for a value outside the enumeration; the empty path then draws nothing.
    return {};
}

}  // namespace

QPainterPath outline(KitMark mark, const QRectF& rect) {
    const double side = std::min(rect.width(), rect.height());
    // An empty rectangle gives an empty path rather than a zero or mirrored scale.
    if (side <= 0) {
        return {};
    }
    // A 24 × 16 rectangle at the origin has side 16, so the square starts at (4, 0).
    const QPointF corner = rect.center() - QPointF(side / 2, side / 2);
    QTransform toRect;
    toRect.translate(corner.x(), corner.y());
    // Qt applies the later call to the points first: they are scaled from the grid, then moved to
    // the corner.
    toRect.scale(side / kMarkGrid, side / kMarkGrid);
    return toRect.map(markOnGrid(mark));
}

void draw(QPainter& painter, const QRectF& rect, KitMark mark, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline(mark, rect), color);
    painter.restore();
}

}  // namespace ruzovired::KitVectorMarks
