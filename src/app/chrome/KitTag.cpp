/*
 * Measures and draws a tag from a font, a padding and a set of colours. Both steps must be given
 * the same font, or the label may not fit the measured size; the drawing centres the label and
 * applies no padding itself.
 */
#include "chrome/KitTag.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitShapes.h"

namespace ruzovired::KitTag {

QSizeF size(const QFont& font, const QMarginsF& padding, const QString& label) {
    const QFontMetricsF metrics(font);
    return {std::ceil(metrics.horizontalAdvance(label)) + padding.left() + padding.right(),
            std::ceil(metrics.height()) + padding.top() + padding.bottom()};
}

void paint(QPainter& painter, const QRectF& rect, const QString& label, const Look& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);
    painter.fillPath(KitShapes::roundedRect(rect, look.cornerRadius), look.fill);
    painter.setFont(look.font);
    painter.setPen(look.text);
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.setPen(QPen(look.outline, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen is centred on its path, so the half pixel inset keeps the outline within the
    // rectangle.
    painter.drawPath(KitShapes::roundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), look.cornerRadius));
    painter.restore();
}

}  // namespace ruzovired::KitTag
