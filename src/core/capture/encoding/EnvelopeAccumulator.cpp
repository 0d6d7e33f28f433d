/*
 * Reduces PCM to one peak per fixed-size window and can later take out the windows of dropped
 * frames. consume() carries the open window's peak and sample count from call to call, so chunk
 * sizes do not affect the result. Finishing stores a partial last window as a peak of its own.
 * removeDropped() works only on stored peaks, so an open window is out of its reach until finish()
 * has closed it.
 */
#include "capture/encoding/EnvelopeAccumulator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "capture/encoding/Mpeg4SamplingFrequency.h"
#include "capture/encoding/PcmSamples.h"

namespace ruzovired {
namespace {

constexpr double kReservedSeconds = 3 * 3600;
constexpr std::size_t kMostReservedPeaks = std::size_t{1} << 18;  // 1 MiB of peaks

bool isSupportedSample(const CaptureFormat& format) {
    return (format.isFloat && format.bitsPerChannel == 32) ||
           (!format.isFloat && format.bitsPerChannel == 16);
}

// Ceiling of numerator ÷ divisor, both positive.
std::int64_t ceilDiv(std::int64_t numerator, std::int64_t divisor) {
    return numerator / divisor + (numerator % divisor > 0 ? 1 : 0);
}

}  // namespace

// At 11,025 Hz a target of 0.05 s is 551.25 samples, so a window holds 551.
std::int64_t EnvelopeAccumulator::windowSamples(double sampleRate, double targetWindowDuration) {
    return std::max<std::int64_t>(1, std::llround(sampleRate * targetWindowDuration));
}

std::optional<EnvelopeAccumulator> EnvelopeAccumulator::make(const CaptureFormat& format,
                                                             double targetWindowDuration) {
    // The negated comparisons also turn away NaN, which a plain "<= 0" test would let through.
    if (!(format.sampleRate > 0) || !(targetWindowDuration > 0) ||
        !mpeg4SamplingFrequencyIndex(format.sampleRate) || !isSupportedSample(format)) {
        return std::nullopt;
    }
    EnvelopeAccumulator accumulator;
    accumulator.windowSamples_ = windowSamples(format.sampleRate, targetWindowDuration);
    // Taken from the rounded sample count, not the target, so that peak times do not drift: 551
    // samples at 11,025 Hz last about 0.04998 s.
    accumulator.windowDuration_ = static_cast<double>(accumulator.windowSamples_) / format.sampleRate;
    accumulator.bytesPerSample_ = static_cast<int>(format.bitsPerChannel / 8);
    accumulator.isFloat_ = format.isFloat;
    accumulator.sampleStride_ =
        format.isInterleaved && format.channelCount >= 2 ? static_cast<int>(format.channelCount) : 1;
    // Room for a three-hour meeting's peaks up front: address space only until written, where
    // growing by doubling would leave a trail of freed copies resident over a long recording.
    accumulator.peaks_.reserve(std::min<std::size_t>(
        kMostReservedPeaks, static_cast<std::size_t>(kReservedSeconds / accumulator.windowDuration_)));
    return accumulator;
}

// With 16-bit stereo a frame takes 4 bytes, so 10 bytes count as (10 − 2) / 4 + 1 = 3 frames; the
// third has only its first sample, which is all that is measured.
void EnvelopeAccumulator::consume(std::span<const std::uint8_t> bytes) {
    const auto sampleBytes = static_cast<std::size_t>(bytesPerSample_);
    const auto step = static_cast<std::size_t>(bytesPerFrame());
    // Every frame whose first sample is whole counts, a trailing partial frame included.
    const std::size_t frames = bytes.size() >= sampleBytes ? (bytes.size() - sampleBytes) / step + 1 : 0;
    for (std::size_t frame = 0; frame < frames;) {
        // Takes as many frames as the open window still needs or the chunk still has, whichever is
        // fewer, so one call never spans two windows.
        const auto inWindow = std::min<std::size_t>(
            frames - frame, static_cast<std::size_t>(windowSamples_ - samplesInWindow_));
        currentPeak_ =
            std::max(currentPeak_, peakMagnitude(bytes.data() + frame * step, inWindow, step, isFloat_));
        frame += inWindow;
        samplesInWindow_ += static_cast<std::int64_t>(inWindow);
        if (samplesInWindow_ == windowSamples_) {
            peaks_.push_back(currentPeak_);
            currentPeak_ = 0;
            samplesInWindow_ = 0;
        }
    }
}

void EnvelopeAccumulator::closeWindow() {
    if (samplesInWindow_ > 0) {
        peaks_.push_back(currentPeak_);
        currentPeak_ = 0;
        samplesInWindow_ = 0;
    }
}

ChannelEnvelope EnvelopeAccumulator::finish() & {
    closeWindow();
    return ChannelEnvelope{windowDuration_, peaks_};
}

ChannelEnvelope EnvelopeAccumulator::finish() && {
    closeWindow();
    return ChannelEnvelope{windowDuration_, std::move(peaks_)};
}

// Rounds the running total of dropped frames to whole windows, not each range alone, so rounding
// errors do not add up. With 100-sample windows, dropping [0, 60) removes one window; dropping
// [160, 200) next brings the total to 100, still one window, so nothing more goes.
void EnvelopeAccumulator::removeDropped(std::span<const FrameRange> dropped) {
    if (peaks_.empty()) {
        return;
    }
    const std::int64_t w = windowSamples_;
    const std::int64_t h = w / 2;
    const auto peakCount = static_cast<std::int64_t>(peaks_.size());
    std::int64_t droppedSoFar = 0;
    std::int64_t removedSoFar = 0;
    std::int64_t firstKept = 0;
    std::vector<FrameRange> stretches;  // window index ranges to remove
    for (const auto& range : dropped) {
        if (range.upper <= range.lower) {
            continue;
        }
        droppedSoFar += range.upper - range.lower;
        const std::int64_t target = (droppedSoFar + h) / w;
        const std::int64_t n = target - removedSoFar;
        if (n <= 0) {
            continue;
        }
        // The first window whose midpoint is not before the range: for lower = 160 and w = 100,
        // ceil(110 / 100) = 2, as window 1 has its midpoint at 150.
        const std::int64_t first = range.lower - h > 0 ? ceilDiv(range.lower - h, w) : 0;
        const std::int64_t start = std::max(firstKept, first);
        const std::int64_t end = start + n;
        // Moves past the windows just claimed, so no window is removed twice when ranges lie close
        // together.
        firstKept = end;
        removedSoFar = target;
        const std::int64_t stop = std::min(peakCount, end);
        if (start < stop) {
            stretches.push_back({start, stop});
        }
    }
    // Erasing from the back keeps the indices of the earlier stretches valid.
    for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
        peaks_.erase(peaks_.begin() + it->lower, peaks_.begin() + it->upper);
    }
}

}  // namespace ruzovired
