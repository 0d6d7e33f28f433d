#pragma once

#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QPainterPath>

class QPainter;

namespace ruzovired {

// The small marks that must stay crisp at any device pixel ratio: filled outlines, drawn by the
// painter at the resolution of its device, never a font glyph or a picture scaled into place.
// Pure functions, safe on any thread; drawing follows the painter's thread.
enum class KitMark { close, tick, phone };

namespace KitVectorMarks {

// The mark's filled outline scaled to fit the square of `rect`'s smaller side, centred in it.
QPainterPath outline(KitMark mark, const QRectF& rect);
// Fills the outline in one colour, antialiased; the painter's state is left as it was.
void draw(QPainter& painter, const QRectF& rect, KitMark mark, const QColor& color);

}  // namespace KitVectorMarks

}  // namespace ruzovired
