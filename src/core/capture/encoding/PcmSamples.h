#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "capture/encoding/CaptureFormat.h"

namespace ruzovired {

// The magnitude, full scale 1.0, of the one sample at `at`: a 32-bit float as |x|, a 16-bit
// integer as |s| ÷ 32768.
float pcmSampleMagnitude(const std::uint8_t* at, bool isFloat);

// The largest magnitude of `count` samples, the first at `at` and each next `strideBytes` further
// on; 0 when `count` is 0. The same figure as taking pcmSampleMagnitude of each in turn, found in
// several independent runs so that a chunk of audio costs about a microsecond, not a chain of
// dependent comparisons per sample.
float peakMagnitude(const std::uint8_t* at, std::size_t count, std::size_t strideBytes, bool isFloat);

// The largest sample magnitude over every whole sample of the bytes, read as the format says
// (32-bit float or 16-bit integer). Without a format, or for another sample kind, the bytes are
// read as 32-bit floats. 0 when the bytes hold no whole sample.
float peakOfPCM(std::span<const std::uint8_t> bytes, const std::optional<CaptureFormat>& format);

}  // namespace ruzovired
