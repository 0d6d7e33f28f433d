/*
 * Derives sample sizes, a CaptureFormat and a readable text from a PCM format.
 */
#include "capture/encoding/PcmFormat.h"

#include <fmt/format.h>

namespace ruzovired {

std::uint32_t PcmFormat::bytesPerSample() const {
    switch (sampleFormat) {
        case SampleFormat::float32:
        case SampleFormat::int32:
            return 4;
        case SampleFormat::int16:
            return 2;
    }
    // Reached only by a value outside the enum; bytesPerFrame is then 0 too, so code dividing by
    // it needs a guard.
    return 0;
}

// The values are positional and must follow CaptureFormat's order. Two int16 channels give 16 bits
// per channel and 4 bytes per frame.
CaptureFormat PcmFormat::captureFormat() const {
    return CaptureFormat{sampleRate,
                         channelCount,
                         bytesPerSample() * 8,
                         sampleFormat == SampleFormat::float32,
                         true,
                         bytesPerFrame(),
                         1};
}

std::string PcmFormat::description() const {
    const char* sampleName = sampleFormat == SampleFormat::float32 ? "Float32"
                             : sampleFormat == SampleFormat::int16 ? "Int16"
                                                                   : "Int32";
    return fmt::format("<{} ch, {:g} Hz, {}, interleaved>", channelCount, sampleRate, sampleName);
}

}  // namespace ruzovired
