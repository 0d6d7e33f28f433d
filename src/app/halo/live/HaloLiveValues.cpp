/*
 * Splits one recording update into separate signals for elapsed time, readings and pause, each
 * emitted only when its own value changed. The full readings go on to levels_.
 */
#include "halo/live/HaloLiveValues.h"

#include "health/ChannelLevelScale.h"

namespace ruzovired {
namespace {

ChannelReading reducedChannelReading(const ChannelReading& reading) {
    if (reading.kind() != ChannelReading::Kind::level) {
        return reading;
    }
    // Any step above 0 becomes 1.0, so a move from step 2 to step 4 emits no readingsChanged here.
    return ChannelReading::level(ChannelLevelScale::step(reading) > 0 ? 1.0F : 0.0F);
}

}  // namespace

HaloLiveValues::HaloLiveValues(QObject* parent) : QObject(parent) {}

VUMeterReadings HaloLiveValues::reduced(const VUMeterReadings& readings) {
    return VUMeterReadings{reducedChannelReading(readings.me), reducedChannelReading(readings.them)};
}

void HaloLiveValues::update(std::optional<int> elapsedSeconds, const std::optional<VUMeterReadings>& readings,
                            bool isPaused) {
    // A slot on this signal still sees the previous readings and pause state, which are updated
    // further down.
    if (elapsedSeconds != elapsedSeconds_) {
        elapsedSeconds_ = elapsedSeconds;
        emit elapsedSecondsChanged();
    }
    std::optional<VUMeterReadings> reducedReadings;
    if (readings) {
        reducedReadings = reduced(*readings);
    }
    if (reducedReadings != readings_) {
        readings_ = reducedReadings;
        emit readingsChanged();
    }
    if (isPaused != isPaused_) {
        isPaused_ = isPaused;
        emit isPausedChanged();
    }
    levels_.update(readings);
}

}  // namespace ruzovired
