/*
 * Tracks one card drag from its first change to its end and gives back panel origins once it is
 * live; start_ is empty between drags.
 */
#include "halo/placement/HaloDragTracker.h"

#include <cmath>

namespace ruzovired {

std::optional<QPointF> HaloDragTracker::changed(QPointF mouse, QPointF panelOrigin) {
    if (!start_) {
        start_ = Start{mouse, panelOrigin, false};
    }
    if (!start_->isLive) {
        const QPointF travel = mouse - start_->mouse;
        if (std::hypot(travel.x(), travel.y()) < kLiveDistance) {
            return std::nullopt;
        }
        start_->isLive = true;
    }
    // Measured from the start, not from the last change: with a start at (100, 100), the pointer
    // at (103, 100) goes live and moves the panel the full 3 points.
    return start_->origin + (mouse - start_->mouse);
}

std::optional<QPointF> HaloDragTracker::ended(QPointF mouse) {
    if (!start_) {
        return std::nullopt;
    }
    const Start start = *start_;
    start_.reset();
    if (!start.isLive) {
        return std::nullopt;
    }
    return start.origin + (mouse - start.mouse);
}

bool HaloDragTracker::cutShort() {
    const bool wasLive = isLive();
    start_.reset();
    return wasLive;
}

}  // namespace ruzovired
