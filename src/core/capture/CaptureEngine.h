#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "capture/CaptureSource.h"
#include "capture/ChannelStream.h"
#include "capture/encoding/AudioChunk.h"
#include "memory/AudioRingBuffer.h"

namespace ruzovired {

// Joins a recording's two sources and hands their chunks on as one bounded stream per channel.
// Sources call emit() from their own threads; the engine keeps a locked copy of each channel's
// newest audio and applies the pause state. Create it with std::make_shared: sources hold it weakly.
class CaptureEngine {
  public:
    // Chunks a channel's stream buffers before the oldest is pushed out.
    static constexpr std::size_t streamBufferLimit = 64;
    // Bytes of each channel's ring of newest audio.
    static constexpr std::ptrdiff_t ringCapacityBytes = 262144;

    struct Streams {
        ChannelStream me;
        ChannelStream them;
    };

    // The sources must deliver `me` and `them` respectively; anything else stops the process.
    CaptureEngine(std::shared_ptr<CaptureSource> me, std::shared_ptr<CaptureSource> them);
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // Starts both sources; throws CaptureError (alreadyRunning, notRunning when a stop came in
    // between) or the source's own error, leaving everything stopped.
    Streams start();
    // Has both sources deliver what they gathered, then stops them; each stream then delivers what
    // it still holds and ends.
    void stop();
    void emit(AudioChunk chunk);
    void setPaused(bool paused);
    // Hands the paused seconds to each channel's next chunk, once.
    void resume(double afterPausedFor);

    bool isRunning() const;
    bool isPaused() const;
    // Chunks that found no stream or an ended one, and chunks pushed out of a full stream.
    std::uint64_t droppedChunks() const;
    int ringAllocationCount() const;

  private:
    struct ChannelState {
        std::optional<ChannelStreamContinuation> continuation;
        std::unique_ptr<AudioRingBuffer> ring;
        double pendingPausedSeconds = 0;
    };

    ChannelState& state(AudioChunk::Channel channel);
    void clearLocked();
    void stopSources();

    std::shared_ptr<CaptureSource> meSource_;
    std::shared_ptr<CaptureSource> themSource_;
    mutable std::mutex mutex_;
    bool isRunning_ = false;
    bool isPaused_ = false;
    std::uint64_t droppedChunks_ = 0;
    int ringAllocationCount_ = 0;
    ChannelState me_;
    ChannelState them_;
};

}  // namespace ruzovired
