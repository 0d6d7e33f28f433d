#pragma once

#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>

class QPainter;

namespace ruzovired {

// The brand mark: our own closed outline in a fixed design space, of which a crop's window is
// fitted into the rectangle it is drawn in (scaled uniformly by the smaller ratio, centred). The
// `menuBar` crop frames it for the menu bar, the recording pill and the update note; `full` frames
// the whole artwork. A plain value; drawing happens on the caller's thread with its painter.
struct OrvikMark {
    enum class Crop { menuBar, full };

    Crop crop = Crop::menuBar;

    // The window of the design space this crop shows.
    static QRectF window(Crop crop);
    // The outline mapped into a rectangle.
    QPainterPath path(const QRectF& rect) const;
    // The outline filled with one colour.
    void draw(QPainter& painter, const QRectF& rect, const QColor& colour) const;
};

}  // namespace ruzovired
