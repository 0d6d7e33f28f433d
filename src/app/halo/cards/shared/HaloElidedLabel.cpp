/*
 * Draws one line of text that shortens itself to the width it is given. The full text is always
 * kept; the cut version is worked out from the current width at each paint. Size hints are
 * measured from the full text, so the label can grow back when there is room.
 */
#include "halo/cards/shared/HaloElidedLabel.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

namespace ruzovired {

HaloElidedLabel::HaloElidedLabel(QFont font, AdaptiveColor colour, Qt::TextElideMode elide, QWidget* parent)
    : QWidget(parent), colour_(colour), elide_(elide) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HaloElidedLabel::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    // Measured before the text is replaced, to be compared with the size of the new text.
    const QSize natural = sizeHint();
    text_ = text;
    // A clock that ticks to a text of the same width asks its layout for nothing.
    if (sizeHint() != natural) {
        updateGeometry();
    }
    update();
}

void HaloElidedLabel::setColour(AdaptiveColor colour) {
    colour_ = colour;
    update();
}

void HaloElidedLabel::setLabelFont(const QFont& font) {
    if (font == this->font()) {
        return;
    }
    setFont(font);
    updateGeometry();
    update();
}

QString HaloElidedLabel::displayedText() const {
    return QFontMetricsF(font()).elidedText(text_, elide_, width());
}

QSize HaloElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up, since a width of 41 for a text of 41.3 would elide it at its own natural size.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize HaloElidedLabel::minimumSizeHint() const {
    // A zero minimum width lets the layout squeeze the label, which is what makes eliding
    // possible; the height is not given up.
    return {0, sizeHint().height()};
}

void HaloElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(colour_.resolved(this));
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, displayedText());
}

}  // namespace ruzovired
