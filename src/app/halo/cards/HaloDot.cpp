/*
 * Paints a filled, smooth-edged circle across its fixed square, resolving the colour against the
 * widget at each paint, and lets mouse events pass to what lies beneath; setting an equal colour
 * causes no repaint.
 */
#include "halo/cards/HaloDot.h"

#include <QtGui/QPainter>

namespace ruzovired {

HaloDot::HaloDot(AdaptiveColor colour, QWidget* parent) : QWidget(parent), colour_(std::move(colour)) {
    setFixedSize(kDiameter, kDiameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HaloDot::setColour(const AdaptiveColor& colour) {
    if (colour == colour_) {
        return;
    }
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
