#pragma once

#include <QtGui/QRegion>

class QWidget;

namespace ruzovired {

// Where a Halo window cut to a mask (no compositor blends its edges) shows its pixels as they are:
// a card paints every pixel in it opaque, or the window's black shows through a partly covered one.
// Main thread only.
namespace HaloWindowMask {

// The part of the widget, in its own coordinates, that its window's mask lets through; empty when
// the window has no mask or the widget is the window itself.
QRegion shownPart(const QWidget& widget);

}  // namespace HaloWindowMask

}  // namespace ruzovired
