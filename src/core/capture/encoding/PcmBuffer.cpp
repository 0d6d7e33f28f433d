/*
 * Scans a float buffer for its loudest sample, which serves as its peak level.
 */
#include "capture/encoding/PcmBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ruzovired {

float PcmBuffer::peak() const {
    if (format.sampleFormat != PcmFormat::SampleFormat::float32 || frameLength == 0) {
        return 0;
    }
    // Bounded by the bytes present as well, so a frameLength larger than data never reads past its
    // end.
    const std::size_t samples =
        std::min<std::size_t>(static_cast<std::size_t>(frameLength) * format.channelCount, data.size() / 4);
    float largest = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        float value = 0;
        std::memcpy(&value, data.data() + i * 4, sizeof value);
        // A NaN sample compares false and leaves largest unchanged.
        largest = std::max(largest, std::fabs(value));
    }
    return largest;
}

}  // namespace ruzovired
