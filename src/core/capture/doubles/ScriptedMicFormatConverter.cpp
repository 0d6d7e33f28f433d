/*
 * Answers each convert() call with zeroed samples whose count follows the ratio of the two sample
 * rates, without running a resampler.
 */
#include "capture/doubles/ScriptedMicFormatConverter.h"

#include <cmath>
#include <utility>

#include "capture/CaptureCoreError.h"

namespace ruzovired {

ScriptedMicFormatConverter::ScriptedMicFormatConverter(PcmFormat from, PcmFormat to, FailurePredicate fails)
    : from_(from), fails_(std::move(fails)) {
    output_.format = to;
}

const PcmBuffer& ScriptedMicFormatConverter::convert(const PcmBuffer& buffer) {
    if (fails_ && fails_(buffer)) {
        throw CaptureCoreError::mediaLibrary("swr_convert", invalidArgument);
    }
    // From 24000 to 48000 Hz, 480 frames become 960. A source rate of zero keeps the frame count.
    const double ratio = from_.sampleRate > 0 ? output_.format.sampleRate / from_.sampleRate : 1.0;
    output_.frameLength = static_cast<std::uint32_t>(std::lround(buffer.frameLength * ratio));
    output_.data.assign(static_cast<std::size_t>(output_.frameLength) * output_.format.bytesPerFrame(), 0);
    // The reference points to output_, which the next call overwrites.
    return output_;
}

}  // namespace ruzovired
