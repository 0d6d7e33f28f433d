/*
 * Paints a filled circle over the whole of a small fixed-size widget. The colour is stored
 * unresolved and resolved against the widget at each paint, so changing it needs only a repaint.
 */
#include "halo/cards/shared/HaloDot.h"

#include <QtGui/QPainter>

namespace ruzovired {

HaloDot::HaloDot(AdaptiveColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {
    setFixedSize(kDiameter, kDiameter);
    setAccessibleName(QString());
}

void HaloDot::setColour(AdaptiveColor colour) {
    colour_ = colour;
    update();
}

void HaloDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour_.resolved(this));
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace ruzovired
