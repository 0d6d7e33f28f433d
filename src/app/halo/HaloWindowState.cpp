/*
 * Keeps the two hover flags, storing a changed value before its signal goes out, so that a slot
 * reading back sees the new state.
 */
#include "halo/HaloWindowState.h"

namespace ruzovired {

void HaloWindowState::setHovered(bool value) {
    if (isHovered_ != value) {
        isHovered_ = value;
        emit isHoveredChanged(value);
    }
}

void HaloWindowState::setHoverContentVisible(bool value, double fadeSeconds) {
    if (isHoverContentVisible_ != value) {
        isHoverContentVisible_ = value;
        emit isHoverContentVisibleChanged(value, fadeSeconds);
    }
}

}  // namespace ruzovired
