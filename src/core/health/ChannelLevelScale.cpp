/*
 * Converts channel peaks to meter units; each conversion of a single reading starts from one
 * unclamped decibel value and treats its absence as an empty meter.
 */
#include "health/ChannelLevelScale.h"

#include <algorithm>
#include <cmath>

namespace ruzovired::ChannelLevelScale {
namespace {

// Unclamped decibels of a positive level.
std::optional<double> rawDecibels(const ChannelReading& reading) {
    // The negated comparison also turns away a NaN peak, so log10 sees positive values only.
    if (reading.kind() != ChannelReading::Kind::level || !(reading.peak() > 0)) {
        return std::nullopt;
    }
    return 20 * std::log10(static_cast<double>(reading.peak()));
}

}  // namespace

std::optional<double> decibels(const ChannelReading& reading) {
    const auto db = rawDecibels(reading);
    if (!db) {
        return std::nullopt;
    }
    return std::clamp(*db, floorDB, 0.0);
}

double fraction(const ChannelReading& reading) {
    const auto db = rawDecibels(reading);
    if (!db) {
        return 0;
    }
    if (*db >= 0) {
        return 1;
    }
    return (std::max(*db, floorDB) - floorDB) / -floorDB;
}

int step(const ChannelReading& reading) {
    const auto db = rawDecibels(reading);
    if (!db) {
        return 0;
    }
    if (*db >= 0) {
        return steps;
    }
    // A peak of 0.1 is about −20 dB: 40 / 60 × 4 = 2.67, so 3 bars. At or below the floor the
    // result is 0, which the clamp lifts to 1.
    const double lit = std::ceil((std::max(*db, floorDB) - floorDB) / -floorDB * steps);
    return std::clamp(static_cast<int>(lit), 1, steps);
}

int combinedStep(const VUMeterReadings& readings) {
    return std::max(step(readings.me), step(readings.them));
}

}  // namespace ruzovired::ChannelLevelScale
