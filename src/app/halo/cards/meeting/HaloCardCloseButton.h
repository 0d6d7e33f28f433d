#pragma once

#include <functional>

#include "chrome/HoverTrackingButton.h"

namespace ruzovired {

// The meeting card's close button: a bold cross on a 20 px disc with a fine ring and a small shadow;
// the disc alone takes the click. The widget keeps 2 px around the disc for the shadow. Main thread
// only.
class HaloCardCloseButton : public HoverTrackingButton {
    Q_OBJECT

  public:
    static constexpr int kDiameter = 20;
    static constexpr int kMargin = 2;

    explicit HaloCardCloseButton(QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    QRectF disc() const { return {kMargin, kMargin, kDiameter, kDiameter}; }
    QSize sizeHint() const override { return {kDiameter + 2 * kMargin, kDiameter + 2 * kMargin}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    std::function<void()> action_;
};

}  // namespace ruzovired
