#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

class QPainter;
class QRectF;

namespace ruzovired::KitSymbols {

// Our own drawings of the named symbols (":/kit/symbols/<name>.svg"), tinted in one colour and
// fitted to the rectangle, rasterised at the pixels of the device the painter finally draws on (a
// picture of two pixels a point gets a drawing of two pixels a point). True when a drawing of that
// name exists.
bool exists(const QString& name);
bool draw(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);

}  // namespace ruzovired::KitSymbols
