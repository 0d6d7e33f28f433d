/*
 * Walks an ADTS stream that arrives in pieces, selects the frames that fall into the plan's
 * segments, and records which runs were kept. feed() and walk() share the same scan; the first
 * also copies the kept frames out. The first complete frame supplies the sample rate, which turns
 * the plan's seconds into sample positions, and frames are then judged by their index. finish()
 * comes after the last piece and builds the applied map from the recorded runs.
 */
#include "capture/encoding/ADTSStreamTrimmer.h"

#include <cmath>
#include <string>

#include "capture/encoding/ADTSStreamError.h"
#include "capture/encoding/Mpeg4SamplingFrequency.h"

namespace ruzovired {
namespace {

constexpr std::size_t kHeaderBytes = 7;
constexpr std::int64_t kSamplesPerFrame = 1024;
constexpr std::int64_t kLargestPosition = 4611686018427387903;  // 2^62 − 1

std::int64_t samplePosition(double value) {
    const double rounded = std::round(value);
    // The negated test also sends NaN to the cap. Converting a double too large for the integer
    // type would be undefined.
    if (!(rounded < 4611686018427387904.0)) {
        return kLargestPosition;
    }
    return static_cast<std::int64_t>(rounded);
}

// Reassembles the 13-bit length, header included: 0 in the low bits of byte 3, 25 in byte 4 and 7
// in the top of byte 5 give 200 + 7 = 207.
std::size_t frameLength(const std::uint8_t* header) {
    return (static_cast<std::size_t>(header[3] & 0x03) << 11) | (static_cast<std::size_t>(header[4]) << 3) |
           (static_cast<std::size_t>(header[5]) >> 5);
}

}  // namespace

std::vector<ADTSStreamTrimmer::Edge> ADTSStreamTrimmer::edges(const OffsetMap& plan, double sampleRate) {
    const std::int64_t total = samplePosition(plan.sourceDuration * sampleRate);
    std::vector<Edge> result;
    for (const auto& segment : plan.segments) {
        const std::int64_t start = samplePosition(sampleRate * segment.sourceStart);
        const std::int64_t end = samplePosition(sampleRate * (segment.sourceStart + segment.duration));
        // At 48000 Hz, a segment from 1 s lasting 2 s covers samples 48000 to 144000, and it runs
        // to the end if the source is no longer than 3 s.
        result.push_back({start, end, end >= total});
    }
    return result;
}

void ADTSStreamTrimmer::startStream(std::span<const std::uint8_t> header) {
    const unsigned index = (header[2] >> 2) & 0x0F;
    // The four bits can hold up to 15, but 13 to 15 name no frequency to look up.
    if (index > 12) {
        throw ADTSStreamError::malformed("reserved sampling-frequency index " + std::to_string(index));
    }
    const double rate = kMpeg4SamplingFrequencies[index];
    frameDuration_ = static_cast<double>(kSamplesPerFrame) / rate;
    edges_ = edges(plan_, rate);
}

// A frame belongs to a segment when its midpoint lies inside. For a segment starting at 48000,
// frame 46 (midpoint 47616) is dropped and frame 47 (midpoint 48640) is kept. The cursor never
// moves back, so frames must come in rising order and the segments must be sorted.
bool ADTSStreamTrimmer::isRetained(std::int64_t frame) {
    const std::int64_t first = kSamplesPerFrame * frame;
    const std::int64_t middle = first + kSamplesPerFrame / 2;
    while (segmentCursor_ < edges_.size()) {
        const Edge& edge = edges_[segmentCursor_];
        // The stretch that runs to the end of the source also keeps a last frame that starts
        // inside it, however far its midpoint reaches.
        const std::int64_t bound = edge.runsToEnd ? first : middle;
        // If the final stretch ends at 143500, frame 140 starts at 143360 and is kept, although
        // its midpoint is 143872.
        if (bound < edge.end) {
            break;
        }
        ++segmentCursor_;
    }
    return segmentCursor_ < edges_.size() && edges_[segmentCursor_].start <= middle;
}

void ADTSStreamTrimmer::keep(std::int64_t frame) {
    // Frames 3, 4, 5 and 9 become two runs: three frames from 3, and one from 9.
    if (!keptRuns_.empty() && keptRuns_.back().start + keptRuns_.back().count == frame) {
        ++keptRuns_.back().count;
    } else {
        keptRuns_.push_back({frame, 1});
    }
}

std::vector<std::uint8_t> ADTSStreamTrimmer::feed(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> output;
    scan(bytes, &output);
    return output;
}

void ADTSStreamTrimmer::walk(std::span<const std::uint8_t> bytes) {
    scan(bytes, nullptr);
}

// Pieces usually hold whole frames: they are walked where they lie, and only a frame split across
// pieces goes through the carry.
void ADTSStreamTrimmer::scan(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* output) {
    if (carry_.empty()) {
        const std::size_t used = scanFrames(bytes, output);
        carry_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(used), bytes.end());
        return;
    }
    carry_.insert(carry_.end(), bytes.begin(), bytes.end());
    const std::size_t used = scanFrames(carry_, output);
    // Erased only after the scan, which reads directly from carry_.
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(used));
}

std::size_t ADTSStreamTrimmer::scanFrames(std::span<const std::uint8_t> bytes,
                                          std::vector<std::uint8_t>* output) {
    std::size_t position = 0;
    while (bytes.size() - position >= kHeaderBytes) {
        const std::uint8_t* header = bytes.data() + position;
        if (header[0] != 0xFF || header[1] < 0xF0) {
            throw ADTSStreamError::malformed("lost sync at frame " + std::to_string(frameIndex_));
        }
        const std::size_t length = frameLength(header);
        // True for lengths below 8, which leave no payload after the header. A length of zero
        // would also keep the loop from advancing.
        if ((length >> 3) == 0) {
            throw ADTSStreamError::malformed("frame " + std::to_string(frameIndex_) + " declares " +
                                             std::to_string(length) + " bytes");
        }
        // The incomplete frame is left unconsumed, and scan() carries it over to the next piece.
        if (bytes.size() - position < length) {
            break;
        }
        if (!frameDuration_) {
            startStream(std::span<const std::uint8_t>(header, kHeaderBytes));
        }
        if (isRetained(frameIndex_)) {
            if (output != nullptr) {
                output->insert(output->end(), header, header + length);
            }
            keep(frameIndex_);
        }
        position += length;
        // Dropped frames count too, since the index stands for time in the source.
        ++frameIndex_;
    }
    return position;
}

OffsetMap ADTSStreamTrimmer::finish() {
    if (!carry_.empty()) {
        throw ADTSStreamError::malformed(std::to_string(carry_.size()) + " trailing bytes after frame " +
                                         std::to_string(frameIndex_) + " — truncated frame");
    }
    OffsetMap applied;
    if (!frameDuration_) {
        return applied;
    }
    const double d = *frameDuration_;
    double total = 0;
    for (const auto& run : keptRuns_) {
        const double duration = d * static_cast<double>(run.count);
        // The second value is the run's start in the trimmed stream, the sum of the durations
        // before it. With runs of three frames from 3 and one from 9, the second starts at 3d.
        applied.segments.push_back({d * static_cast<double>(run.start), total, duration});
        total += duration;
    }
    // Measured from all frames walked, not taken from the plan.
    applied.sourceDuration = d * static_cast<double>(frameIndex_);
    return applied;
}

}  // namespace ruzovired
