#include "capture/CaptureSink.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace ruzovired {
namespace {

constexpr std::array<AudioChunk::Channel, 2> kChannels{AudioChunk::Channel::me, AudioChunk::Channel::them};

// Frames dropped before frame x.
std::int64_t droppedBefore(std::int64_t x, std::span<const CaptureSink::DropMark> marks) {
    std::int64_t total = 0;
    for (const auto& mark : marks) {
        if (mark.startFrame < x) {
            total += std::min(mark.startFrame + mark.frameCount, x) - mark.startFrame;
        }
    }
    return total;
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string channelText(AudioChunk::Channel channel) {
    return std::string(rawValue(channel));
}

// A side record that fails to save costs the recording only that record (a channel without its
// envelope, or trimming that takes the fill for silence), so it is logged and the others still run.
template <class Write>
void writeSideRecord(const SystemLog& log, AudioChunk::Channel channel, std::string_view record,
                     Write write) {
    try {
        write();
    } catch (...) {
        log.error("sink: " + channelText(channel) + " " + std::string(record) + " not saved — " +
                  describe(std::current_exception()));
    }
}

}  // namespace

CaptureSink::CaptureSink(std::shared_ptr<CaptureSinkStore> store, Uuid itemId, Encoders encoders,
                         const Formats& formats, std::int64_t flushEveryBytes, std::int64_t maxPendingBytes)
    : store_(std::move(store)),
      itemId_(itemId),
      flushEveryBytes_(std::max<std::int64_t>(1, flushEveryBytes)),
      maxPendingBytes_(std::max(flushEveryBytes_, maxPendingBytes)) {
    for (auto& [channel, encoder] : encoders) {
        state(channel).encoder = std::move(encoder);
    }
    for (const auto& [channel, format] : formats) {
        ChannelState& entry = state(channel);
        entry.envelope = EnvelopeAccumulator::make(format, EnvelopeAccumulator::defaultWindowDuration);
        if (entry.envelope) {
            entry.frameBytes = entry.envelope->bytesPerFrame();
        }
        entry.frameRate = format.sampleRate;
    }
}

// The encode runs under the channel's own encode mutex only: the other channel's pump never waits
// for it, and finish waits for it before it takes the encoder's tail.
void CaptureSink::ingest(const AudioChunk& chunk) {
    ChannelState& channel = state(chunk.channel);
    if (!channel.encoder) {
        return;
    }
    bool due = false;
    {
        std::lock_guard encodeLock(channel.encodeMutex);
        {
            std::lock_guard lock(mutex_);
            if (finishing_) {
                countLateChunkLocked(chunk);
                return;
            }
        }
        std::vector<std::uint8_t> encoded;
        try {
            encoded = channel.encoder->encode(chunk.data);
        } catch (...) {
            std::lock_guard lock(mutex_);
            carryFailedChunkLocked(chunk);
            throw;
        }
        if (channel.envelope) {
            channel.envelope->consume(chunk.data);
        }
        std::lock_guard lock(mutex_);
        trackFramesLocked(chunk);
        appendPendingLocked(std::move(encoded), chunk.channel);
        due = channel.pendingBytes >= flushEveryBytes_ || unsavedSecondsLocked(channel) >= maxUnsavedSeconds;
    }
    if (due) {
        flush(chunk.channel);
    }
}

// How much of the channel's audio has not reached the store: quiet audio encodes small, so the byte
// threshold alone could hold minutes of it, all lost with the process or the power.
double CaptureSink::unsavedSecondsLocked(const ChannelState& channel) {
    const double rate = channel.frameRate.value_or(0);
    if (channel.frameBytes <= 0 || rate <= 0 || channel.pending.empty()) {
        return 0;
    }
    return static_cast<double>(channel.frames - channel.dropFrontier) / rate;
}

// A chunk that failed to encode is missing from the stored stream: its own frames, the audio lost
// before it and its pause all become time missing before the next chunk.
void CaptureSink::carryFailedChunkLocked(const AudioChunk& chunk) {
    ChannelState& channel = state(chunk.channel);
    double seconds = std::max(0.0, chunk.pausedSecondsBefore);
    const double rate = channel.frameRate.value_or(0);
    if (channel.frameBytes > 0) {
        const auto frames =
            static_cast<std::int64_t>(chunk.data.size() + chunk.lostBytesBefore) / channel.frameBytes;
        channel.lostFrames += frames;
        if (rate > 0) {
            seconds += static_cast<double>(frames) / rate;
        }
    }
    channel.carriedPauseSeconds += seconds;
}

// A pump given up on at stop may still deliver a chunk while or after the recording is finished:
// the encoder is spent and the side data settled, so the chunk only counts as lost.
void CaptureSink::countLateChunkLocked(const AudioChunk& chunk) {
    ChannelState& channel = state(chunk.channel);
    if (channel.frameBytes > 0) {
        channel.lostFrames +=
            static_cast<std::int64_t>(chunk.data.size() + chunk.lostBytesBefore) / channel.frameBytes;
    }
}

void CaptureSink::addPauseLocked(ChannelState& channel, std::int64_t frame, double seconds) {
    if (!channel.pausePoints.empty() && channel.pausePoints.back().frame == frame) {
        channel.pausePoints.back().gapSeconds += seconds;
    } else {
        channel.pausePoints.push_back({frame, seconds});
    }
}

void CaptureSink::trackFramesLocked(const AudioChunk& chunk) {
    ChannelState& channel = state(chunk.channel);
    if (channel.frameBytes <= 0) {
        return;
    }
    const std::int64_t start = channel.frames;
    const auto lost = static_cast<std::int64_t>(chunk.lostBytesBefore) / channel.frameBytes;
    channel.lostFrames += lost;
    const double rate = channel.frameRate.value_or(0);
    double pause = chunk.pausedSecondsBefore + std::exchange(channel.carriedPauseSeconds, 0.0);
    if (rate > 0) {
        pause += static_cast<double>(lost) / rate;
    }
    if (pause > 0) {
        addPauseLocked(channel, start, pause);
    }
    const auto count = static_cast<std::int64_t>(chunk.data.size()) / channel.frameBytes;
    if (count <= 0) {
        return;
    }
    if (chunk.channel == AudioChunk::Channel::me && chunk.isFill) {
        if (!meFillSegments_.empty() && meFillSegments_.back().endFrame() == start) {
            meFillSegments_.back().frameCount += count;
        } else {
            meFillSegments_.push_back({start, count});
        }
    }
    channel.frames = start + count;
}

void CaptureSink::appendPendingLocked(std::vector<std::uint8_t> bytes, AudioChunk::Channel channel) {
    if (bytes.empty()) {
        return;
    }
    ChannelState& entry = state(channel);
    entry.pendingBytes += static_cast<std::int64_t>(bytes.size());
    entry.pending.push_back({std::move(bytes), entry.frames});
    trimPendingLocked(channel);
}

void CaptureSink::trimPendingLocked(AudioChunk::Channel channel) {
    ChannelState& entry = state(channel);
    std::optional<std::int64_t> droppedThrough;
    // The newest segment always stays, even when it alone is over the cap.
    while (entry.pendingBytes > maxPendingBytes_ && entry.pending.size() >= 2) {
        const auto size = static_cast<std::int64_t>(entry.pending.front().data.size());
        droppedThrough = entry.pending.front().endFrame;
        droppedBytes_ += size;
        entry.pendingBytes -= size;
        entry.pending.pop_front();
    }
    if (droppedThrough) {
        markDroppedLocked(channel, *droppedThrough);
    }
}

void CaptureSink::flush(AudioChunk::Channel channel) {
    std::lock_guard flushLock(state(channel).flushMutex);
    writePending(channel, false);
}

// Appends the channel's queue to the store; the caller holds the channel's flush mutex. Once
// finish has begun only finish itself writes, so nothing new is sent after it has looked.
void CaptureSink::writePending(AudioChunk::Channel channel, bool byFinish) {
    ChannelState& entry = state(channel);
    std::deque<PendingSegment> segments;
    std::int64_t total = 0;
    {
        std::lock_guard lock(mutex_);
        if (finishing_ && !byFinish) {
            return;
        }
        segments = std::exchange(entry.pending, {});
        total = std::exchange(entry.pendingBytes, 0);
        if (total < 1) {
            return;
        }
        entry.writing = true;
        entry.writingBytes = total;
        entry.writingEndFrame = segments.back().endFrame;
    }
    std::vector<std::uint8_t> buffer;
    buffer.reserve(static_cast<std::size_t>(total));
    for (const auto& segment : segments) {
        buffer.insert(buffer.end(), segment.data.begin(), segment.data.end());
    }
    try {
        store_->appendChannel(toRecordingChannel(channel), itemId_, buffer);
    } catch (...) {
        std::lock_guard lock(mutex_);
        entry.writing = false;
        if (std::exchange(entry.writingWrittenOff, false)) {
            throw;  // finish has already counted these bytes as dropped
        }
        entry.pending.insert(entry.pending.begin(), std::make_move_iterator(segments.begin()),
                             std::make_move_iterator(segments.end()));
        entry.pendingBytes += total;
        trimPendingLocked(channel);
        throw;
    }
    std::lock_guard lock(mutex_);
    entry.writing = false;
    if (std::exchange(entry.writingWrittenOff, false)) {
        // Stored after all, before the finalization (the store refuses appends after it).
        droppedBytes_ -= total;
    }
    ++flushCount_;
    entry.dropFrontier = std::max(entry.dropFrontier, segments.back().endFrame);
}

void CaptureSink::markDroppedLocked(AudioChunk::Channel channel, std::int64_t through) {
    ChannelState& entry = state(channel);
    const std::int64_t frontier = entry.dropFrontier;
    entry.dropFrontier = std::max(frontier, through);
    if (frontier >= through) {
        return;
    }
    const std::int64_t lost = through - frontier;
    if (!entry.dropMarks.empty() &&
        entry.dropMarks.back().startFrame + entry.dropMarks.back().frameCount == frontier) {
        entry.dropMarks.back().frameCount += lost;
    } else {
        entry.dropMarks.push_back({frontier, lost});
    }
}

void CaptureSink::discardUnwrittenLocked(AudioChunk::Channel channel) {
    ChannelState& entry = state(channel);
    if (entry.pending.empty()) {
        return;
    }
    for (const auto& segment : entry.pending) {
        droppedBytes_ += static_cast<std::int64_t>(segment.data.size());
    }
    markDroppedLocked(channel, entry.pending.back().endFrame);
    entry.pending.clear();
    entry.pendingBytes = 0;
}

void CaptureSink::placeCarriedPausesLocked() {
    for (ChannelState& entry : channels_) {
        const double seconds = std::exchange(entry.carriedPauseSeconds, 0.0);
        if (seconds > 0 && entry.frameBytes > 0) {
            addPauseLocked(entry, entry.frames, seconds);
        }
    }
}

void CaptureSink::rebaseDroppedLocked() {
    for (auto channel : kChannels) {
        ChannelState& entry = state(channel);
        if (entry.dropMarks.empty()) {
            continue;
        }
        if (entry.envelope) {
            std::vector<FrameRange> ranges;
            for (const auto& mark : entry.dropMarks) {
                ranges.push_back({mark.startFrame, mark.startFrame + mark.frameCount});
            }
            entry.envelope->removeDropped(ranges);
        }
        if (channel == AudioChunk::Channel::me) {
            meFillSegments_ = rebased(meFillSegments_, entry.dropMarks);
        }
        entry.pausePoints = rebased(entry.pausePoints, entry.dropMarks, entry.frameRate.value_or(0));
        entry.frames -= droppedBefore(entry.frames, entry.dropMarks);
    }
}

std::vector<ChannelFill::Segment> CaptureSink::rebased(std::span<const ChannelFill::Segment> segments,
                                                       std::span<const DropMark> marks) {
    std::vector<ChannelFill::Segment> result;
    for (const auto& segment : segments) {
        const std::int64_t start = segment.startFrame - droppedBefore(segment.startFrame, marks);
        const std::int64_t end = segment.endFrame() - droppedBefore(segment.endFrame(), marks);
        if (start >= end) {
            continue;
        }
        if (!result.empty() && result.back().endFrame() == start) {
            result.back().frameCount = end - result.back().startFrame;
        } else {
            result.push_back({start, end - start});
        }
    }
    return result;
}

std::vector<ChannelPauses::Point> CaptureSink::rebased(std::span<const ChannelPauses::Point> points,
                                                       std::span<const DropMark> marks, double sampleRate) {
    if (marks.empty()) {
        return {points.begin(), points.end()};
    }
    std::map<std::int64_t, double> seconds;
    for (const auto& point : points) {
        seconds[point.frame - droppedBefore(point.frame, marks)] += point.gapSeconds;
    }
    if (sampleRate > 0) {
        for (const auto& mark : marks) {
            seconds[mark.startFrame - droppedBefore(mark.startFrame, marks)] +=
                static_cast<double>(mark.frameCount) / sampleRate;
        }
    }
    std::vector<ChannelPauses::Point> result;
    for (const auto& [frame, gap] : seconds) {
        result.push_back({frame, gap});
    }
    return result;
}

void CaptureSink::finishChannel(AudioChunk::Channel channel, std::optional<RememberedError>& remembered) {
    ChannelState& entry = state(channel);
    const auto remember = [&] {
        if (!remembered) {
            remembered = RememberedError{channel, std::current_exception()};
        }
    };
    bool tailQueued = false;
    bool skipped = false;
    {
        // A chunk being encoded is queued first; every later one sees finishing_ and is only counted.
        std::lock_guard encodeLock(entry.encodeMutex);
        std::lock_guard lock(mutex_);
        try {
            appendPendingLocked(entry.encoder->finish(), channel);
            tailQueued = true;
        } catch (...) {
            remember();
        }
        skipped = writeOffInFlightLocked(channel);
    }
    if (skipped) {
        log_.error("sink: " + channelText(channel) +
                   " final write skipped — an earlier write is still held in the store");
    } else if (tailQueued) {
        try {
            // Whoever holds the flush mutex now is past its store call or about to give up.
            std::lock_guard flushLock(entry.flushMutex);
            writePending(channel, true);
        } catch (...) {
            remember();
        }
    }
    std::lock_guard lock(mutex_);
    discardUnwrittenLocked(channel);
}

// A pump given up on at stop may be held in a store append without end. Waiting for it would hold
// the stop, so its bytes count as dropped, as they will be when the store refuses them after the
// finalization.
bool CaptureSink::writeOffInFlightLocked(AudioChunk::Channel channel) {
    ChannelState& entry = state(channel);
    if (!entry.writing) {
        return false;
    }
    entry.writingWrittenOff = true;
    droppedBytes_ += entry.writingBytes;
    markDroppedLocked(channel, entry.writingEndFrame);
    return true;
}

// A long recording's envelope is its largest side record: one channel's peaks are taken out of
// its accumulator and written before the next channel's are, so at most one set is held at once.
void CaptureSink::writeSideData() {
    std::optional<ChannelFill> fill;
    std::vector<std::pair<AudioChunk::Channel, ChannelPauses>> pauses;
    {
        std::lock_guard lock(mutex_);
        placeCarriedPausesLocked();
        rebaseDroppedLocked();
    }
    for (auto channel : kChannels) {
        std::optional<ChannelEnvelope> envelope;
        {
            std::lock_guard lock(mutex_);
            ChannelState& entry = state(channel);
            if (entry.envelope) {
                envelope = std::move(*entry.envelope).finish();
                entry.envelope.reset();
            }
        }
        if (!envelope || envelope->peaks.empty()) {
            continue;
        }
        writeSideRecord(log_, channel, "envelope",
                        [&] { store_->writeEnvelope(*envelope, toRecordingChannel(channel), itemId_); });
    }
    {
        std::lock_guard lock(mutex_);
        const ChannelState& me = state(AudioChunk::Channel::me);
        if (!meFillSegments_.empty()) {
            fill = ChannelFill{me.frameRate.value_or(0), me.frames, meFillSegments_};
        }
        for (auto channel : kChannels) {
            const ChannelState& entry = state(channel);
            if (!entry.pausePoints.empty()) {
                pauses.emplace_back(
                    channel, ChannelPauses{entry.frameRate.value_or(0), entry.frames, entry.pausePoints});
            }
        }
    }
    if (fill) {
        writeSideRecord(log_, AudioChunk::Channel::me, "fill", [&] { store_->writeMeFill(*fill, itemId_); });
    }
    for (const auto& channelPauses : pauses) {
        const auto channel = channelPauses.first;
        const auto& points = channelPauses.second;
        writeSideRecord(log_, channel, "pause points",
                        [&] { store_->writePauses(points, toRecordingChannel(channel), itemId_); });
    }
}

Uuid CaptureSink::finish(std::int64_t durationSeconds) {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    std::optional<RememberedError> remembered;
    for (auto channel : kChannels) {
        if (state(channel).encoder) {
            finishChannel(channel, remembered);
        }
    }
    writeSideData();
    const Uuid uploadId = store_->finalize(itemId_, durationSeconds);
    // The recording is saved; a channel's last write that failed has become a gap in its side
    // data, so it is worth a log line but not a failed recording.
    if (remembered) {
        log_.error("sink: " + channelText(remembered->channel) + " final write failed — " +
                   describe(remembered->error));
    }
    return uploadId;
}

std::int64_t CaptureSink::droppedBytes() const {
    std::lock_guard lock(mutex_);
    return droppedBytes_;
}

std::int64_t CaptureSink::flushCount() const {
    std::lock_guard lock(mutex_);
    return flushCount_;
}

std::int64_t CaptureSink::lostFrames(AudioChunk::Channel channel) const {
    std::lock_guard lock(mutex_);
    return state(channel).lostFrames;
}

std::int64_t CaptureSink::pendingBytes(AudioChunk::Channel channel) const {
    std::lock_guard lock(mutex_);
    return state(channel).pendingBytes;
}

std::vector<CaptureSink::DropMark> CaptureSink::dropMarks(AudioChunk::Channel channel) const {
    std::lock_guard lock(mutex_);
    return state(channel).dropMarks;
}

}  // namespace ruzovired
