#include "capture/encoding/PcmSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ruzovired {
namespace {

bool isInt16(const std::optional<CaptureFormat>& format) {
    return format && !format->isFloat && format->bitsPerChannel == 16;
}

}  // namespace

float pcmSampleMagnitude(const std::uint8_t* at, bool isFloat) {
    if (isFloat) {
        float value = 0;
        std::memcpy(&value, at, sizeof value);
        return std::fabs(value);
    }
    std::int16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return static_cast<float>(std::abs(static_cast<int>(value))) / 32768.0F;
}

float peakOfPCM(std::span<const std::uint8_t> bytes, const std::optional<CaptureFormat>& format) {
    const bool isFloat = !isInt16(format);
    const std::size_t sampleBytes = isFloat ? sizeof(float) : sizeof(std::int16_t);
    float peak = 0;
    for (std::size_t offset = 0; offset + sampleBytes <= bytes.size(); offset += sampleBytes) {
        peak = std::max(peak, pcmSampleMagnitude(bytes.data() + offset, isFloat));
    }
    return peak;
}

}  // namespace ruzovired
