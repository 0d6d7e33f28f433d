#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "capture/encoding/AudioChunk.h"
#include "capture/encoding/AudioEncoding.h"
#include "capture/encoding/CaptureFormat.h"
#include "capture/encoding/CaptureSinkStore.h"
#include "capture/encoding/ChannelFill.h"
#include "capture/encoding/ChannelPauses.h"
#include "capture/encoding/EnvelopeAccumulator.h"
#include "support/SystemLog.h"
#include "support/Uuid.h"

namespace ruzovired {

// Turns one recording's two channels of PCM chunks into what the store keeps: each channel's ADTS
// stream appended in batches (of at most a few seconds of audio), and at the end the envelopes, the
// microphone fill, the pause points and the finalization. While the store fails, a channel's unsaved audio is
// capped by dropping the oldest; dropped and lost audio become pause points so the side data matches the
// stored frames.
class CaptureSink {
  public:
    static constexpr std::int64_t defaultFlushEveryBytes = 16384;
    static constexpr std::int64_t defaultMaxPendingBytes = 4194304;
    // A channel's audio goes to the store at the latest once this much of it waits, whatever its size.
    static constexpr double maxUnsavedSeconds = 5;

    // A half-open range of a channel's frames whose encoded audio was dropped.
    struct DropMark {
        std::int64_t startFrame = 0;
        std::int64_t frameCount = 0;

        bool operator==(const DropMark&) const = default;
    };

    using Encoders = std::map<AudioChunk::Channel, std::unique_ptr<AudioEncoding>>;
    using Formats = std::map<AudioChunk::Channel, CaptureFormat>;

    CaptureSink(std::shared_ptr<CaptureSinkStore> store, Uuid itemId, Encoders encoders,
                const Formats& formats, std::int64_t flushEveryBytes = defaultFlushEveryBytes,
                std::int64_t maxPendingBytes = defaultMaxPendingBytes);
    CaptureSink(const CaptureSink&) = delete;
    CaptureSink& operator=(const CaptureSink&) = delete;

    // Called by the two pumps at once, one per channel. Throws the encoder's or the store's error.
    // Once finish has begun, a chunk is only counted as lost.
    void ingest(const AudioChunk& chunk);
    // Once, after the pumps have ended or been given up on: flushes, writes the side data, finalizes
    // and returns the upload identifier. It never waits for a channel's write still held in the
    // store: that write is counted as dropped. Only a failing finalize throws.
    Uuid finish(std::int64_t durationSeconds);

    std::int64_t droppedBytes() const;
    std::int64_t flushCount() const;
    // Frames of the channel that never reached the encoder's output: pushed out of the engine's
    // full queue before they got here, lost in a failed encode, or arriving after finish began.
    std::int64_t lostFrames(AudioChunk::Channel channel) const;
    std::int64_t pendingBytes(AudioChunk::Channel channel) const;
    std::vector<DropMark> dropMarks(AudioChunk::Channel channel) const;

    static std::vector<ChannelFill::Segment> rebased(std::span<const ChannelFill::Segment> segments,
                                                     std::span<const DropMark> marks);
    static std::vector<ChannelPauses::Point> rebased(std::span<const ChannelPauses::Point> points,
                                                     std::span<const DropMark> marks, double sampleRate);

  private:
    struct PendingSegment {
        std::vector<std::uint8_t> data;
        std::int64_t endFrame = 0;
    };

    struct ChannelState {
        std::unique_ptr<AudioEncoding> encoder;
        std::deque<PendingSegment> pending;
        std::int64_t pendingBytes = 0;
        std::optional<EnvelopeAccumulator> envelope;
        std::int64_t frameBytes = 0;  // 0: frames, fill and pauses are not tracked
        std::optional<double> frameRate;
        std::int64_t frames = 0;
        std::vector<ChannelPauses::Point> pausePoints;
        double carriedPauseSeconds = 0;
        std::int64_t dropFrontier = 0;
        std::vector<DropMark> dropMarks;
        std::int64_t lostFrames = 0;
        // Held by the channel's pump across its encode, and by finish before it takes the tail; the
        // encoder and the envelope are the pump's alone while it holds it. Taken before the sink's
        // mutex, never after, and never together with the flush mutex.
        std::mutex encodeMutex;
        // Writes of the channel one at a time; taken before the sink's mutex, never after.
        std::mutex flushMutex;
        // A store append of the channel not yet answered: its bytes and the frame it ends at.
        bool writing = false;
        std::int64_t writingBytes = 0;
        std::int64_t writingEndFrame = 0;
        // finish gave up on that append and counted it as dropped.
        bool writingWrittenOff = false;
    };

    struct RememberedError {
        AudioChunk::Channel channel;
        std::exception_ptr error;
    };

    ChannelState& state(AudioChunk::Channel channel) { return channels_[index(channel)]; }
    const ChannelState& state(AudioChunk::Channel channel) const { return channels_[index(channel)]; }
    static std::size_t index(AudioChunk::Channel channel) {
        return channel == AudioChunk::Channel::me ? 0 : 1;
    }

    static double unsavedSecondsLocked(const ChannelState& channel);
    void carryFailedChunkLocked(const AudioChunk& chunk);
    void trackFramesLocked(const AudioChunk& chunk);
    void addPauseLocked(ChannelState& channel, std::int64_t frame, double seconds);
    void appendPendingLocked(std::vector<std::uint8_t> bytes, AudioChunk::Channel channel);
    void trimPendingLocked(AudioChunk::Channel channel);
    void flush(AudioChunk::Channel channel);
    void writePending(AudioChunk::Channel channel, bool byFinish);
    void countLateChunkLocked(const AudioChunk& chunk);
    bool writeOffInFlightLocked(AudioChunk::Channel channel);
    void markDroppedLocked(AudioChunk::Channel channel, std::int64_t through);
    void discardUnwrittenLocked(AudioChunk::Channel channel);
    void placeCarriedPausesLocked();
    void rebaseDroppedLocked();
    void finishChannel(AudioChunk::Channel channel, std::optional<RememberedError>& remembered);
    void writeSideData();

    const std::shared_ptr<CaptureSinkStore> store_;
    const Uuid itemId_;
    const std::int64_t flushEveryBytes_;
    const std::int64_t maxPendingBytes_;
    const SystemLog log_{"capture"};
    mutable std::mutex mutex_;
    std::array<ChannelState, 2> channels_;
    bool finishing_ = false;
    std::vector<ChannelFill::Segment> meFillSegments_;
    std::int64_t droppedBytes_ = 0;
    std::int64_t flushCount_ = 0;
};

}  // namespace ruzovired
