#pragma once

namespace ruzovired {

// The two channels' latest peaks (full scale 1.0) at one health tick.
struct ChannelLevelSnapshot {
    float mePeak = 0;
    float themPeak = 0;
    bool captureRunning = false;

    bool operator==(const ChannelLevelSnapshot&) const = default;
};

}  // namespace ruzovired
