/*
 * Joins Qt's button behaviour to a style value that does the measuring and drawing, so the size
 * hint and the painted label come from the same font and padding.
 */
#include "settings/kit/SettingsButton.h"

#include <cmath>

#include <QtGui/QPainter>

namespace ruzovired {

SettingsButton::SettingsButton(const QString& label, bool isRisk, QWidget* parent)
    : QAbstractButton(parent), style_{.isRisk = isRisk} {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::ArrowCursor);
}

QSize SettingsButton::sizeHint() const {
    const auto size = style_.sizeFor(text());
    // Rounds up, since rounding down could leave less room than the label needs.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void SettingsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The ink is looked up at each paint, so the colours follow the widget's current scheme.
    style_.paint(painter, QRectF(rect()), text(), SettingsInk::of(this), isEnabled(), isDown());
}

}  // namespace ruzovired
