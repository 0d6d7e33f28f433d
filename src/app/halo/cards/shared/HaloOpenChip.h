#pragma once

#include <functional>

#include "chrome/HoverTrackingButton.h"

namespace ruzovired {

// The chip with a count of open items: its text on a capsule of the content colour at 0.12, 20 px
// high with 8 px on each side, the capsule alone taking the click, which runs the action once.
// `leadingGap` is room kept clear before the capsule (6 px where it follows another item). Main
// thread only.
class HaloOpenChip : public HoverTrackingButton {
    Q_OBJECT

  public:
    static constexpr int kHeight = 20;
    static constexpr int kSidePadding = 8;
    static constexpr int kLeadingGap = 6;

    HaloOpenChip(const QString& text, std::function<void()> action, int leadingGap = kLeadingGap,
                 QWidget* parent = nullptr);

    // "3 open".
    static QString countText(long long count);
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // The capsule, in the chip's coordinates.
    QRectF capsule() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    std::function<void()> action_;
    int leadingGap_;
};

}  // namespace ruzovired
