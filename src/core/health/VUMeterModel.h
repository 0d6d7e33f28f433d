#pragma once

#include <optional>

#include "health/ChannelLevelSnapshot.h"
#include "health/ChannelReading.h"

namespace ruzovired {

// Turns level snapshots into meter readings, at most maxUpdatesPerSecond of them.
struct VUMeterModel {
    static constexpr double maxUpdatesPerSecond = 20;

    double minimumInterval = 1.0 / maxUpdatesPerSecond;
    std::optional<double> lastEmittedAt;

    // The readings for the snapshot at time `now` (seconds); nothing while throttled, and a
    // throttled call leaves the model as it was.
    std::optional<VUMeterReadings> ingest(const ChannelLevelSnapshot& snapshot, double now);
};

}  // namespace ruzovired
