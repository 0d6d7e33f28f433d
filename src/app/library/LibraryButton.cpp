/*
 * Takes both its size and its drawing from the style, passing on the button's current text and
 * state.
 */
#include "library/LibraryButton.h"

#include <cmath>

#include <QtGui/QPainter>

namespace ruzovired {

LibraryButton::LibraryButton(const QString& title, LibraryButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LibraryButton::sizeHint() const {
    const auto size = style_.sizeFor(text());
    // Rounded up to whole pixels, since rounding down could clip the label: 62.2 by 21.5 becomes
    // 63 by 22.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void LibraryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style_.paint(painter, QRectF(rect()), text(), this, isEnabled(), isDown());
}

}  // namespace ruzovired
