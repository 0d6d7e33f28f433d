#pragma once

#include <QtWidgets/QWidget>

#include "halo/cards/recording/HaloMarkerHealth.h"

namespace ruzovired {

class HaloPulseRing;

// An unplanned recording's marker: the brand mark (menu-bar crop) in a 15 × 18 frame, filled in the
// health's ink, with the pulse ring (an 18 disc growing to 34) behind it while it pulses. The ring
// lives in the marker's parent, which must be set at construction. Decorative. Main thread only.
class HaloOrvikMarker final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kRingDiameter = 18;
    static constexpr double kRingScale = 17.0 / 9.0;

    explicit HaloOrvikMarker(QWidget* parent);

    void setHealth(HaloMarkerHealth health);
    HaloMarkerHealth health() const { return health_; }
    const HaloPulseRing& ring() const { return *ring_; }

    QSize sizeHint() const override { return {15, 18}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    HaloMarkerHealth health_;
    HaloPulseRing* ring_;
};

}  // namespace ruzovired
