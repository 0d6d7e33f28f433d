#pragma once

#include <optional>

#include <QtCore/QPointF>

namespace ruzovired {

// The drag of a Halo card: it becomes live once the pointer has travelled 3 pt from where the first
// drag change reported it, and only a live drag moves the panel or stores a place. Main thread only.
class HaloDragTracker {
  public:
    static constexpr double kLiveDistance = 3;

    // A drag change at a screen point; `panelOrigin` is read only at the first change. The origin to
    // move the panel to, once live.
    std::optional<QPointF> changed(QPointF mouse, QPointF panelOrigin);
    // The drag ended at a screen point: the origin to drop the panel at when the drag was live.
    std::optional<QPointF> ended(QPointF mouse);
    // A new card cut the drag short: ends it; true when it was live (the panel's current origin is
    // then stored as the drop).
    bool cutShort();

    bool isDragging() const { return start_.has_value(); }
    bool isLive() const { return start_ && start_->isLive; }

  private:
    struct Start {
        QPointF mouse;
        QPointF origin;
        bool isLive = false;
    };

    std::optional<Start> start_;
};

}  // namespace ruzovired
