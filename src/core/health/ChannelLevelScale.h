#pragma once

#include <optional>

#include "health/ChannelReading.h"

namespace ruzovired {

// Maps a meter reading to decibels relative to full scale, a fraction of the meter and lit bars.
namespace ChannelLevelScale {

inline constexpr double floorDB = -60;
inline constexpr int steps = 4;

// 20·log10(peak) clamped to floorDB…0; nothing without a positive level.
std::optional<double> decibels(const ChannelReading& reading);
// 0…1 over floorDB…0; 0 without a positive level.
double fraction(const ChannelReading& reading);
// 0…steps; a positive level lights at least one bar.
int step(const ChannelReading& reading);
// The larger step of the two channels.
int combinedStep(const VUMeterReadings& readings);

}  // namespace ChannelLevelScale

}  // namespace ruzovired
