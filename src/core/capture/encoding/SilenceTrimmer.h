#pragma once

#include <span>

#include "capture/encoding/OffsetMap.h"

namespace ruzovired {

// Plans which stretches of a channel to keep from its peak envelope alone: silent runs strictly
// longer than the minimum are cut, leaving a pad of silence beside the neighbouring sound.
class SilenceTrimmer {
  public:
    struct Config {
        // A window whose peak is below this is silent.
        float silencePeak = 0.001F;
        double minSilenceDuration = 2;
        double pad = 0.25;

        bool operator==(const Config&) const = default;
    };

    explicit SilenceTrimmer(Config config) : config(config) {}

    // `windowDuration` must be above 0 whenever there are peaks.
    OffsetMap plan(std::span<const float> windowPeaks, double windowDuration) const;

    Config config;
};

}  // namespace ruzovired
