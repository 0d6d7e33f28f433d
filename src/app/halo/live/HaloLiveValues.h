#pragma once

#include <optional>

#include <QtCore/QObject>

#include "halo/live/HaloLevelValues.h"
#include "health/ChannelReading.h"

namespace ruzovired {

// What the central model pushes to the recording pill: elapsed seconds, the readings reduced to
// signal or no signal per channel, and the paused flag, one signal per field, each emitted only
// when that field changed; the full readings go to `levels()`. One per model, for its whole life.
// Main thread only.
class HaloLiveValues : public QObject {
    Q_OBJECT

  public:
    explicit HaloLiveValues(QObject* parent = nullptr);

    const std::optional<int>& elapsedSeconds() const { return elapsedSeconds_; }
    const std::optional<VUMeterReadings>& readings() const { return readings_; }
    bool isPaused() const { return isPaused_; }
    HaloLevelValues& levels() { return levels_; }

    void update(std::optional<int> elapsedSeconds, const std::optional<VUMeterReadings>& readings,
                bool isPaused);

    // A level with a lit meter step becomes level 1, any other level 0; the other cases stay.
    static VUMeterReadings reduced(const VUMeterReadings& readings);

  signals:
    void elapsedSecondsChanged();
    void readingsChanged();
    void isPausedChanged();

  private:
    std::optional<int> elapsedSeconds_;
    std::optional<VUMeterReadings> readings_;
    bool isPaused_ = false;
    HaloLevelValues levels_;
};

}  // namespace ruzovired
