#pragma once

#include <cstdint>
#include <optional>

namespace ruzovired {

// One device's rate and channels as read at one moment; each part is absent when unreadable.
struct DeviceFormatReading {
    std::optional<double> nominalSampleRate;
    std::optional<double> streamSampleRate;
    std::optional<std::uint32_t> streamChannelCount;

    bool operator==(const DeviceFormatReading&) const = default;
};

// The formats a call-audio capture depends on: the default output's, and the one the capture's own
// stream delivers (never the monitor's, so the server's resampling never looks like a change).
struct OutputFormatSignature {
    std::optional<DeviceFormatReading> output;
    std::optional<DeviceFormatReading> aggregate;

    bool operator==(const OutputFormatSignature&) const = default;
};

}  // namespace ruzovired
