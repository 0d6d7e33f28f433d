/*
 * Sizes a run of frames in bytes, widening to 64 bits before multiplying so that large frame
 * counts do not wrap.
 */
#include "capture/encoding/CaptureFormat.h"

#include <algorithm>

namespace ruzovired {

std::int64_t CaptureFormat::byteCount(std::uint32_t frameCount) const {
    const std::int64_t perBuffer = static_cast<std::int64_t>(frameCount) * bytesPerFrame;
    if (isInterleaved) {
        return perBuffer;
    }
    // A channel count of 0 still counts as one buffer.
    return perBuffer * std::max<std::int64_t>(1, channelCount);
}

}  // namespace ruzovired
