/*
 * Throttles by the time of the last emitted reading, then classifies each channel's peak as silent
 * or as a level. Stopped capture makes both channels unavailable, whatever their peaks, and still
 * uses up the interval.
 */
#include "health/VUMeterModel.h"

#include "health/SilenceThresholds.h"

namespace ruzovired {
namespace {

ChannelReading readingOf(float peak) {
    return peak < SilenceThresholds::peak ? ChannelReading::silent() : ChannelReading::level(peak);
}

}  // namespace

std::optional<VUMeterReadings> VUMeterModel::ingest(const ChannelLevelSnapshot& snapshot, double now) {
    // After a reading at 1.00, a call at 1.03 gives nothing and one at 1.06 passes, since the
    // interval is 0.05 seconds.
    if (lastEmittedAt && now - *lastEmittedAt < minimumInterval) {
        return std::nullopt;
    }
    lastEmittedAt = now;
    if (!snapshot.captureRunning) {
        return VUMeterReadings{ChannelReading::unavailable(), ChannelReading::unavailable()};
    }
    return VUMeterReadings{readingOf(snapshot.mePeak), readingOf(snapshot.themPeak)};
}

}  // namespace ruzovired
