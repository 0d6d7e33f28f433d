/*
 * Records the pointer state from enter and leave events and schedules a repaint after each write,
 * so a subclass can paint from isHovered(); the base class still receives both events.
 */
#include "chrome/HoverTrackingButton.h"

namespace ruzovired {

HoverTrackingButton::HoverTrackingButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
}

void HoverTrackingButton::setHoveredForDisplay(bool hovered) {
    hovered_ = hovered;
    update();
}

void HoverTrackingButton::enterEvent(QEnterEvent* event) {
    hovered_ = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void HoverTrackingButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace ruzovired
