#pragma once

#include "halo/cards/recording/HaloPill.h"
#include "halo/cards/shared/HaloDot.h"

namespace ruzovired {

class HaloPulseRing;

// A calendar meeting's recording marker: a muted dot while paused, a warning dot in warning, else
// the ok dot with the pulse ring behind it (growing to 2.5 times the dot). The ring lives in the
// dot's parent, which must be set at construction. Main thread only.
class HaloStatusDot final : public HaloDot {
    Q_OBJECT

  public:
    static constexpr double kRingScale = 2.5;

    explicit HaloStatusDot(QWidget* parent);

    void setLook(HaloPill::DotLook look);
    HaloPill::DotLook look() const { return look_; }
    const HaloPulseRing& ring() const { return *ring_; }

  private:
    HaloPill::DotLook look_ = HaloPill::DotLook::recording;
    HaloPulseRing* ring_;
};

}  // namespace ruzovired
