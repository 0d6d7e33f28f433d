#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "capture/encoding/CaptureFormat.h"
#include "capture/encoding/ChannelEnvelope.h"

namespace ruzovired {

// A half-open range [lower, upper) of a channel's frames.
struct FrameRange {
    std::int64_t lower = 0;
    std::int64_t upper = 0;

    bool operator==(const FrameRange&) const = default;
};

// Turns a channel's PCM into its peak envelope, one peak per window, measuring only the first
// channel of each frame. Windows run on across chunks.
class EnvelopeAccumulator {
  public:
    static constexpr double defaultWindowDuration = 0.05;

    // Nothing unless the rate is an MPEG-4 sampling frequency, the target is above 0 and the samples
    // are 32-bit float or 16-bit integer.
    static std::optional<EnvelopeAccumulator> make(const CaptureFormat& format, double targetWindowDuration);

    // sampleRate × target rounded half away from zero, at least 1.
    static std::int64_t windowSamples(double sampleRate, double targetWindowDuration);

    void consume(std::span<const std::uint8_t> bytes);
    // Closes a partial last window; the peaks stay, so a second call gives the same envelope.
    ChannelEnvelope finish() &;
    // The same envelope, its peaks moved out of the accumulator instead of copied.
    ChannelEnvelope finish() &&;
    // Removes the windows that stand for frames dropped from the channel; `dropped` is ascending,
    // in frames of the stream as it was before the drops.
    void removeDropped(std::span<const FrameRange> dropped);

    std::int64_t windowSamples() const { return windowSamples_; }
    double windowDuration() const { return windowDuration_; }
    int bytesPerSample() const { return bytesPerSample_; }
    bool isFloat() const { return isFloat_; }
    int sampleStride() const { return sampleStride_; }
    int bytesPerFrame() const { return bytesPerSample_ * sampleStride_; }
    const std::vector<float>& peaks() const { return peaks_; }

  private:
    EnvelopeAccumulator() = default;
    void closeWindow();

    std::int64_t windowSamples_ = 1;
    double windowDuration_ = 0;
    int bytesPerSample_ = 4;
    bool isFloat_ = true;
    int sampleStride_ = 1;
    std::vector<float> peaks_;
    float currentPeak_ = 0;
    std::int64_t samplesInWindow_ = 0;
};

}  // namespace ruzovired
