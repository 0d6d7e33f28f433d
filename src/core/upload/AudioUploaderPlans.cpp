// The trim plans: which stretches of each channel are worth sending, and where they sit on the
// recording's own timeline.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <utility>

#include "capture/encoding/Mpeg4SamplingFrequency.h"
#include "storage/RecordingItem.h"
#include "storage/RecordingStore.h"
#include "upload/AudioUploader.h"

namespace ruzovired {
namespace {

// The fill planner's window: 50 ms in whole frames, halves rounded away from zero, at least one.
std::int64_t fillWindowFrames(double sampleRate) {
    return std::max<std::int64_t>(1, std::llround(sampleRate * 0.05));
}

// A damaged record's counts must not overflow the arithmetic.
std::int64_t saturatingEnd(std::int64_t start, std::int64_t count) {
    std::int64_t end = 0;
    if (__builtin_add_overflow(start, count, &end)) {
        return count > 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
    return end;
}

// Silences the windows that begin at or after the segment's start and end at or before its end.
void silenceWindowsInside(std::vector<float>& peaks, const ChannelFill::Segment& segment, std::int64_t window,
                          std::int64_t totalFrames) {
    const std::int64_t end = saturatingEnd(segment.startFrame, segment.frameCount);
    const auto count = static_cast<std::int64_t>(peaks.size());
    for (std::int64_t index = (std::max<std::int64_t>(segment.startFrame, 0) + window - 1) / window;
         index < count; ++index) {
        if (std::min(totalFrames, (index + 1) * window) > end) {
            break;
        }
        peaks[static_cast<std::size_t>(index)] = 0;
    }
}

struct PauseGap {
    double position = 0;
    double seconds = 0;
};

std::vector<PauseGap> gapsOf(const ChannelPauses& pauses) {
    std::vector<PauseGap> gaps;
    gaps.reserve(pauses.points.size());
    for (const auto& point : pauses.points) {
        gaps.push_back({static_cast<double>(point.frame) / pauses.sampleRate, point.gapSeconds});
    }
    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const PauseGap& a, const PauseGap& b) { return a.position < b.position; });
    return gaps;
}

// The pieces of one segment cut at every gap strictly inside it, each moved later by the gaps at or
// before its start.
void appendShiftedPieces(std::vector<RetainedSegment>& out, const RetainedSegment& segment,
                         const std::vector<PauseGap>& gaps) {
    std::vector<double> bounds{segment.sourceStart};
    for (const auto& gap : gaps) {
        if (gap.position > segment.sourceStart && gap.position < segment.sourceEnd()) {
            bounds.push_back(gap.position);
        }
    }
    bounds.push_back(segment.sourceEnd());
    for (std::size_t index = 0; index + 1 < bounds.size(); ++index) {
        const double begin = bounds[index];
        const double end = bounds[index + 1];
        if (end - begin <= 0) {
            continue;
        }
        double shift = 0;
        for (const auto& gap : gaps) {
            if (gap.position <= begin) {
                shift += gap.seconds;
            }
        }
        out.push_back({begin + shift, segment.trimmedStart + (begin - segment.sourceStart), end - begin});
    }
}

// The plan of the channel's level envelope; none without an envelope that has peaks and windows,
// or when it cannot be read.
std::optional<OffsetMap> envelopePlan(RecordingStore& store, RecordingChannel channel, const Uuid& itemId) {
    std::optional<ChannelEnvelope> envelope;
    try {
        envelope = store.readEnvelope(channel, itemId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!envelope || envelope->peaks.empty() || !(envelope->windowDuration > 0)) {
        return std::nullopt;
    }
    return SilenceTrimmer(AudioUploader::trimConfig).plan(envelope->peaks, envelope->windowDuration);
}

}  // namespace

std::optional<std::vector<float>> AudioUploader::fillWindowPeaks(const ChannelFill& fill) {
    if (!mpeg4SamplingFrequencyIndex(fill.sampleRate) || fill.totalFrames < 1 || fill.segments.empty()) {
        return std::nullopt;
    }
    const std::int64_t window = fillWindowFrames(fill.sampleRate);
    std::vector<float> peaks(static_cast<std::size_t>((fill.totalFrames + window - 1) / window), 1.0F);
    for (const auto& segment : fill.segments) {
        silenceWindowsInside(peaks, segment, window, fill.totalFrames);
    }
    return peaks;
}

std::optional<OffsetMap> AudioUploader::fillTrimPlan(const ChannelFill& fill) {
    const auto peaks = fillWindowPeaks(fill);
    if (!peaks) {
        return std::nullopt;
    }
    const auto window = static_cast<double>(fillWindowFrames(fill.sampleRate));
    return SilenceTrimmer(trimConfig).plan(*peaks, window / fill.sampleRate);
}

std::optional<OffsetMap> AudioUploader::pauseShifted(const std::optional<OffsetMap>& map,
                                                     const std::optional<ChannelPauses>& pauses) {
    if (!pauses || pauses->points.empty() || !(pauses->sampleRate > 0)) {
        return map;
    }
    const double channelSeconds = static_cast<double>(pauses->totalFrames) / pauses->sampleRate;
    const OffsetMap base = map.value_or(OffsetMap{{{0, 0, channelSeconds}}, channelSeconds});
    const auto gaps = gapsOf(*pauses);
    OffsetMap shifted;
    for (const auto& segment : base.segments) {
        appendShiftedPieces(shifted.segments, segment, gaps);
    }
    shifted.sourceDuration = base.sourceDuration;
    for (const auto& gap : gaps) {
        shifted.sourceDuration += gap.seconds;
    }
    return shifted;
}

std::map<RecordingChannel, OffsetMap> AudioUploader::trimPlans(RecordingStore& store,
                                                               const RecordingItem& item) {
    std::map<RecordingChannel, OffsetMap> plans;
    if (!item.upload) {
        return plans;
    }
    std::vector<RecordingChannel> listed;
    for (const auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        if (item.upload->channel(channel)) {
            listed.push_back(channel);
        }
    }
    for (const auto channel : listed) {
        if (auto plan = envelopePlan(store, channel, item.id)) {
            plans.emplace(channel, std::move(*plan));
        }
    }
    const bool meListed = !listed.empty() && listed.front() == RecordingChannel::me;
    if (!meListed || plans.contains(RecordingChannel::me) || !item.meFill) {
        return plans;
    }
    auto fillPlan = fillTrimPlan(*item.meFill);
    if (!fillPlan) {
        return plans;
    }
    // The fill never makes both channels silent: it stands in only while another channel has sound.
    const bool anotherChannelSounds =
        std::any_of(listed.begin() + 1, listed.end(), [&](RecordingChannel other) {
            const auto found = plans.find(other);
            return found == plans.end() || !found->second.isSilent();
        });
    if (anotherChannelSounds || !fillPlan->isSilent()) {
        plans.emplace(RecordingChannel::me, std::move(*fillPlan));
    }
    return plans;
}

}  // namespace ruzovired
