#pragma once

#include <QtCore/QRectF>
#include <QtGui/QPainterPath>

namespace ruzovired {

// The brand mark: one closed outline of cubic curves in a fixed design space, fitted into a
// rectangle through one of two windows of that space (proportions kept, centred). The menu-bar crop
// frames the round body; the full crop the whole mark with its tail. Plain functions; any thread.
namespace OrvikMark {

enum class Crop { menuBar, full };

// The window of the design space a crop shows.
QRectF window(Crop crop);
// The outline mapped into `rect`; the counter is a hole.
QPainterPath path(Crop crop, const QRectF& rect);

}  // namespace OrvikMark

}  // namespace ruzovired
