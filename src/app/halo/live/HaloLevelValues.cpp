/*
 * Stores new readings before it signals, so connected slots already read them.
 */
#include "halo/live/HaloLevelValues.h"

namespace ruzovired {

void HaloLevelValues::update(const std::optional<VUMeterReadings>& readings) {
    if (readings == readings_) {
        return;
    }
    readings_ = readings;
    emit readingsChanged();
}

}  // namespace ruzovired
