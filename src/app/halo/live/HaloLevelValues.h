#pragma once

#include <optional>

#include <QtCore/QObject>

#include "health/ChannelReading.h"

namespace ruzovired {

// The full meter readings of the running recording, observed only by the pill's level bars so that
// the meter's frequent changes redraw nothing else. Emits only on a change. Main thread only.
class HaloLevelValues : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    const std::optional<VUMeterReadings>& readings() const { return readings_; }
    void update(const std::optional<VUMeterReadings>& readings);

  signals:
    void readingsChanged();

  private:
    std::optional<VUMeterReadings> readings_;
};

}  // namespace ruzovired
