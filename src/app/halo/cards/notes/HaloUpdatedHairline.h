#pragma once

#include <functional>

#include <memory>

#include "halo/cards/HaloEdgeBar.h"

namespace ruzovired {
class HaloDelayScheduler;
}

namespace ruzovired {

// The update note's bar of time left: a hairline track with the faint fill of `remaining()` (0…1)
// from the leading edge, 2 px tall along the card's bottom. While shown it reads `remaining` at most
// every 16 ms; rendering a snapshot it reads it once and never ticks. Main thread only.
class HaloUpdatedHairline final : public HaloEdgeBar {
    Q_OBJECT

  public:
    static constexpr double kFrameSeconds = 0.016;

    // `frames`: the one-shot timer of its redraws (a precise Qt timer by default).
    explicit HaloUpdatedHairline(QWidget* parent, std::shared_ptr<HaloDelayScheduler> frames = {});

    // Nothing: always full.
    void setRemaining(std::function<double()> remaining);
    bool isTicking() const { return ticking_; }
    // Reads `remaining` and draws it.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void armFrame();

    std::function<double()> remaining_;
    std::shared_ptr<HaloDelayScheduler> frames_;
    bool ticking_ = false;
};

}  // namespace ruzovired
