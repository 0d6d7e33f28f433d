/*
 * Finds the loudest sample in raw PCM bytes, on a scale where 1.0 is full. peakOfPCM picks the
 * sample kind and width from the format, peakMagnitude turns that choice into a template argument,
 * and the scan reads each sample through pcmSampleMagnitude.
 */
#include "capture/encoding/PcmSamples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ruzovired {
namespace {

bool isInt16(const std::optional<CaptureFormat>& format) {
    return format && !format->isFloat && format->bitsPerChannel == 16;
}

template <bool isFloat>
float peakMagnitudeOf(const std::uint8_t* at, std::size_t count, std::size_t strideBytes) {
    // Eight separate maxima avoid one long chain of dependent comparisons. For 19 samples, two
    // rounds cover 16 and the last 3 go into peaks[0].
    constexpr std::size_t kRuns = 8;
    std::array<float, kRuns> peaks{};
    std::size_t index = 0;
    for (; index + kRuns <= count; index += kRuns) {
        for (std::size_t run = 0; run < kRuns; ++run) {
            peaks[run] = std::max(peaks[run], pcmSampleMagnitude(at + (index + run) * strideBytes, isFloat));
        }
    }
    for (; index < count; ++index) {
        peaks[0] = std::max(peaks[0], pcmSampleMagnitude(at + index * strideBytes, isFloat));
    }
    return *std::max_element(peaks.begin(), peaks.end());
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
    // Widened to int first because 32768 does not fit in 16 bits; −32768 gives exactly 1.0.
    return static_cast<float>(std::abs(static_cast<int>(value))) / 32768.0F;
}

float peakMagnitude(const std::uint8_t* at, std::size_t count, std::size_t strideBytes, bool isFloat) {
    return isFloat ? peakMagnitudeOf<true>(at, count, strideBytes)
                   : peakMagnitudeOf<false>(at, count, strideBytes);
}

float peakOfPCM(std::span<const std::uint8_t> bytes, const std::optional<CaptureFormat>& format) {
    const bool isFloat = !isInt16(format);
    const std::size_t sampleBytes = isFloat ? sizeof(float) : sizeof(std::int16_t);
    // The division drops a trailing partial sample: 10 bytes of float data count as 2 samples.
    return peakMagnitude(bytes.data(), bytes.size() / sampleBytes, sampleBytes, isFloat);
}

}  // namespace ruzovired
