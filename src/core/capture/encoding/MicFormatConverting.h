#pragma once

#include <functional>
#include <memory>

#include "capture/encoding/PcmBuffer.h"

namespace ruzovired {

// Converts PCM of one format into another (rate, channels, sample type).
class MicFormatConverting {
  public:
    virtual ~MicFormatConverting() = default;
    // The converted audio in the target format; throws CaptureCoreError when conversion fails. The
    // returned buffer is reused by the next call, so callers copy what they need before then.
    virtual const PcmBuffer& convert(const PcmBuffer& buffer) = 0;
};

// Makes a converter from the first format to the second; null when the pair cannot be converted.
using MakeMicFormatConverter =
    std::function<std::unique_ptr<MicFormatConverting>(const PcmFormat& from, const PcmFormat& to)>;

}  // namespace ruzovired
