#pragma once

#include <QtWidgets/QAbstractButton>

namespace ruzovired {

// A button that remembers whether the pointer is over it: set on entering only while enabled,
// cleared on leaving, and otherwise left alone (enabling a button under the pointer does not
// hover it until the pointer leaves and comes back). Main thread only.
class HoverTrackingButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit HoverTrackingButton(QWidget* parent = nullptr);

    bool isHovered() const { return hovered_; }
    // For tests and the snapshot scenes: the pointer state without a pointer.
    void setHoveredForDisplay(bool hovered);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    bool hovered_ = false;
};

}  // namespace ruzovired
