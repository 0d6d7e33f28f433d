#pragma once

#include <QtGui/QFont>

#include "chrome/HoverTrackingButton.h"

namespace ruzovired {

// The auto-stop note's Undo: "Undo" and the seconds left ("7s") on a 28 px capsule with a strong
// inner outline, filled stronger while hovered (or while hover is forced for a still picture). Its
// accessible name says the seconds left. Main thread only.
class HaloUndoButton final : public HoverTrackingButton {
    Q_OBJECT

  public:
    static constexpr int kHeight = 28;
    static constexpr int kSidePadding = 12;
    static constexpr int kGap = 4;

    explicit HaloUndoButton(QWidget* parent = nullptr);

    void setSecondsLeft(long long seconds);
    void setForcedHover(bool forced);
    long long secondsLeft() const { return seconds_; }
    bool drawsHovered() const { return forcedHover_ || isHovered(); }

    static const QFont& undoFont();
    static const QFont& countFont();

    QSize sizeHint() const override;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QString countText() const;

    long long seconds_ = 0;
    bool forcedHover_ = false;
};

}  // namespace ruzovired
