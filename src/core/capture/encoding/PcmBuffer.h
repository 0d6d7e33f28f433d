#pragma once

#include <cstdint>
#include <vector>

#include "capture/encoding/PcmFormat.h"

namespace ruzovired {

// A block of interleaved PCM: `frameLength` frames of `format` in `data`.
struct PcmBuffer {
    PcmFormat format;
    std::uint32_t frameLength = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const PcmBuffer&) const = default;

    // The largest absolute sample over every frame and channel; 0 unless the samples are float.
    float peak() const;
};

}  // namespace ruzovired
