/*
 * Draws one line of text and reports the size the whole text would like, so a layout may give it
 * less and the cut is made from the actual width at paint time. Setters that affect the size call
 * updateGeometry, and those that affect only the look just ask for a repaint.
 */
#include "halo/cards/HaloTextLine.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

namespace ruzovired {

HaloTextLine::HaloTextLine(const QFont& font, AdaptiveColor colour, QWidget* parent)
    : QWidget(parent), colour_(std::move(colour)) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HaloTextLine::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text);
    // Both calls are needed: the new text may want another width, and even if the size stays the
    // same the old text must be painted over.
    updateGeometry();
    update();
}

void HaloTextLine::setColour(const AdaptiveColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
}

void HaloTextLine::setOpacity(double opacity) {
    if (opacity == opacity_) {
        return;
    }
    opacity_ = opacity;
    update();
}

void HaloTextLine::setElideMode(Qt::TextElideMode mode) {
    elide_ = mode;
    update();
}

void HaloTextLine::setMaximumTextWidth(int width) {
    maximumTextWidth_ = width;
    updateGeometry();
}

void HaloTextLine::setMinimumTextWidth(int width) {
    minimumTextWidth_ = width;
    updateGeometry();
}

QString HaloTextLine::shownText() const {
    // Depends on the present width, so the result can change with a resize while text() keeps the
    // whole string.
    return QFontMetricsF(font()).elidedText(text_, elide_, width());
}

QSize HaloTextLine::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up, because losing a fraction of a pixel would leave the line narrower than its text
    // and cut it.
    const int natural = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_)));
    // The upper bound is raised to the minimum because std::clamp is undefined when low exceeds
    // high. A text 180 wide with limits 40 and 120 gives 120; with a minimum of 200 and a maximum
    // of 120 it gives 200.
    return {std::clamp(natural, minimumTextWidth_, std::max(minimumTextWidth_, maximumTextWidth_)),
            static_cast<int>(std::ceil(metrics.height()))};
}

QSize HaloTextLine::minimumSizeHint() const {
    return {minimumTextWidth_, sizeHint().height()};
}

void HaloTextLine::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0 || text_.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setFont(font());
    painter.setPen(colour_.resolved(this));
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace ruzovired
