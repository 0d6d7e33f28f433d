#pragma once

#include <functional>

#include <QtCore/QTimer>

#include "halo/cards/HaloEdgeBar.h"

namespace ruzovired {

// The update note's bar of time left: a hairline track with the faint fill of `remaining()` (0…1)
// from the leading edge, 2 px tall along the card's bottom. While shown it reads `remaining` at most
// every 16 ms; rendering a snapshot it reads it once and never ticks. Main thread only.
class HaloUpdatedHairline final : public HaloEdgeBar {
    Q_OBJECT

  public:
    static constexpr int kFrameMs = 16;

    explicit HaloUpdatedHairline(QWidget* parent);

    // Nothing: always full.
    void setRemaining(std::function<double()> remaining);
    bool isTicking() const { return frames_.isActive(); }
    // Reads `remaining` and draws it.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    std::function<double()> remaining_;
    QTimer frames_;
};

}  // namespace ruzovired
