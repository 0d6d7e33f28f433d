#pragma once

#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QFont>

class QPainter;
class QRectF;
class QString;

namespace ruzovired::KitTag {

// The shared drawing of the kit's tag buttons: a label centred on a rounded fill with a 1 px
// outline over it, the whole at `opacity`.
struct Look {
    QFont font;
    QColor text;
    QColor fill;
    QColor outline;
    double cornerRadius = 6;
    double opacity = 1;
};

// The label's width and line height with the padding around them.
QSizeF size(const QFont& font, const QMarginsF& padding, const QString& label);
void paint(QPainter& painter, const QRectF& rect, const QString& label, const Look& look);

}  // namespace ruzovired::KitTag
