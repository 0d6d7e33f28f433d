#pragma once

#include <array>
#include <optional>
#include <string>

#include <QtWidgets/QWidget>

#include "halo/window/HaloAreaFrames.h"
#include "health/ChannelReading.h"

namespace ruzovired {

// The pill's three input meters, microphone, call audio and the louder of the two, each a 3 × 14
// track with a fill of 0 to 4 quarter steps (a faint 1.68 px floor at step 0). What it draws and
// says is a pure function of the readings; it never animates. A change of the steps puts the bars'
// area as the window paints it at those steps (rendered once per look and steps) straight into the
// window; only a window that cannot take it is repainted. Main thread only.
class HaloLevelBars : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kBarWidth = 3;
    static constexpr double kBarHeight = 14;
    static constexpr double kBarSpacing = 2.5;
    static constexpr double kFloorHeight = 1.68;

    explicit HaloLevelBars(QWidget* parent = nullptr);

    void setReadings(const std::optional<VUMeterReadings>& readings);
    const std::optional<VUMeterReadings>& readings() const { return readings_; }

    // Steps of the three bars, left to right; all 0 without readings.
    static std::array<int, 3> steps(const std::optional<VUMeterReadings>& readings);
    // The height of a bar's fill at a step.
    static double fillHeight(int step);
    // "Levels, no reading yet", or "Levels, your mic …, call …" with live, silent or not being measured.
    static std::string accessibilityLabel(const std::optional<VUMeterReadings>& readings);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    const HaloAreaFrames& frames() const { return frames_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<VUMeterReadings> readings_;
    HaloAreaFrames frames_{*this};
};

}  // namespace ruzovired
