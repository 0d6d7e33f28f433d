/*
 * Paints a dashed circle with a question mark in its middle, at a fixed size taken from the row
 * look so that it fills the leading box.
 */
#include "library/rows/LibraryUnreadableMarker.h"

#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "library/rows/LibraryRowLook.h"

namespace ruzovired {

LibraryUnreadableMarker::LibraryUnreadableMarker(QWidget* parent) : QWidget(parent) {
    const int side = static_cast<int>(LibraryRowLook::kLeadingSide);
    setFixedSize(side, side);
}

void LibraryUnreadableMarker::paintEvent(QPaintEvent* /*event*/) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen edge(P::borderStrong().resolved(this), 1);
    // Two points on, two off, in units of the pen's width.
    edge.setDashPattern({2, 2});
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    // The half-point inset keeps the edge inside the widget: a side of 29 gives a circle 28
    // across.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(KitFonts::font(11.76));
    // Replaces the dashed edge pen before the text is drawn.
    painter.setPen(P::contentFaint().resolved(this));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QStringLiteral("?"));
}

}  // namespace ruzovired
