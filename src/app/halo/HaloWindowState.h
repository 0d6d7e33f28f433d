#pragma once

#include <QtCore/QObject>

namespace ruzovired {

// The recording pill's hover flags, published by the controller and read by the pill: the hover
// layout (the larger frame) and whether its extra content is faded in. Each signal is emitted only
// on a change. Main thread only.
class HaloWindowState : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    bool isHovered() const { return isHovered_; }
    bool isHoverContentVisible() const { return isHoverContentVisible_; }
    void setHovered(bool value);
    // `fadeSeconds` is how long the card animates the change (0: at once).
    void setHoverContentVisible(bool value, double fadeSeconds = 0);

  signals:
    void isHoveredChanged(bool value);
    void isHoverContentVisibleChanged(bool value, double fadeSeconds);

  private:
    bool isHovered_ = false;
    bool isHoverContentVisible_ = true;
};

}  // namespace ruzovired
