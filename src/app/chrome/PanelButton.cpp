/*
 * Joins the button's live state to a style value: the style measures the label and draws it, while
 * this widget supplies the text and the enabled, hovered and pressed flags at each paint.
 */
#include "chrome/PanelButton.h"

#include <cmath>

#include <QtGui/QPainter>

namespace ruzovired {

PanelButton::PanelButton(const QString& title, PanelButtonStyle style, QWidget* parent)
    : HoverTrackingButton(parent), style_(style) {
    setText(title);
    setSizePolicy(style_.fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PanelButton::sizeHint() const {
    const auto size = style_.sizeFor(text());
    // Rounded up, since cutting a fraction off could clip the label.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style_.paint(painter, QRectF(rect()), text(), this, isEnabled(), isHovered(), isDown());
}

}  // namespace ruzovired
