#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>

namespace ruzovired {

// Where the status menu opens, as plain geometry in screen coordinates: away from the panel the
// tray sits in, beside what was clicked, inside the screen's available area. Pure functions; any
// thread.
namespace StatusMenuPlacement {

enum class PanelEdge { top, bottom, left, right };

// The screen edge whose panel holds `anchor`: the reserved strip (screen less available area)
// around its centre, else the nearest edge, top or bottom on a tie. Wayland panels reserve nothing
// an X client sees, hence the nearest edge.
PanelEdge panelEdge(QRect anchor, QRect screen, QRect available);

// The menu of `menu` size beside `anchor` (an icon's geometry, or a clicked point as a 1×1
// rectangle): below it for a top panel, above for a bottom one, to its right for a left panel, to
// its left for a right one; then moved wholly into `available`, its top left corner first when it
// cannot fit.
QRect place(QRect anchor, QRect screen, QRect available, QSize menu);

// Where a tray most likely sits when nothing told: the trailing end of the panel edge (the side
// with the widest reserved strip, else the top), as a 1×1 rectangle on that edge.
QRect trayArea(QRect screen, QRect available);

inline QRect pointAnchor(QPoint point) {
    return {point, QSize(1, 1)};
}

}  // namespace StatusMenuPlacement

}  // namespace ruzovired
