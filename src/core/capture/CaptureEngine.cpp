/*
 * Runs two capture sources as one recording and routes their chunks into a ring and a bounded
 * stream per channel. start() sets up rings and streams before it starts the sources, emit() then
 * delivers under the engine's mutex, and stop() flushes the sources before it closes the streams.
 * The running flag is claimed first and checked again after each unlocked stretch, so a stop can
 * cut into a start. Sources are started, flushed and stopped without the mutex, because emit()
 * takes it on their threads.
 */
#include "capture/CaptureEngine.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "capture/CaptureError.h"

namespace ruzovired {
namespace {

// A null source is refused as well. Swapped sources would otherwise deliver chunks under the wrong
// speaker's channel.
void requireChannel(const std::shared_ptr<CaptureSource>& source, AudioChunk::Channel expected) {
    if (!source || source->channel() != expected) {
        std::fprintf(stderr, "CaptureEngine: the %s source must deliver channel %s\n",
                     rawValue(expected).data(), rawValue(expected).data());
        std::abort();
    }
}

}  // namespace

CaptureEngine::CaptureEngine(std::shared_ptr<CaptureSource> me, std::shared_ptr<CaptureSource> them)
    : meSource_(std::move(me)), themSource_(std::move(them)) {
    requireChannel(meSource_, AudioChunk::Channel::me);
    requireChannel(themSource_, AudioChunk::Channel::them);
}

// The reference points into state guarded by mutex_, so the caller must hold the lock for as long
// as it uses it.
CaptureEngine::ChannelState& CaptureEngine::state(AudioChunk::Channel channel) {
    return channel == AudioChunk::Channel::me ? me_ : them_;
}

void CaptureEngine::clearLocked() {
    for (ChannelState* channel : {&me_, &them_}) {
        channel->continuation.reset();
        channel->ring.reset();
    }
}

void CaptureEngine::stopSources() {
    meSource_->stop();
    themSource_->stop();
}

CaptureEngine::Streams CaptureEngine::start() {
    {
        std::lock_guard lock(mutex_);
        if (isRunning_) {
            throw CaptureError::alreadyRunning();
        }
        // Claimed before the setup is done, so a second start() throws instead of building a
        // second set of streams.
        isRunning_ = true;
        isPaused_ = false;
        for (ChannelState* channel : {&me_, &them_}) {
            channel->pendingPausedSeconds = 0;
            channel->ring = std::make_unique<AudioRingBuffer>(ringCapacityBytes);
        }
        ringAllocationCount_ += 2;
    }
    auto [meStream, meContinuation] = makeChannelStream(streamBufferLimit);
    auto [themStream, themContinuation] = makeChannelStream(streamBufferLimit);
    {
        std::lock_guard lock(mutex_);
        // A stop() since the first block has already freed the rings, so only the local streams
        // are left to drop.
        if (!isRunning_) {
            throw CaptureError::notRunning();  // the continuations finish as they go
        }
        // The continuations must be in place before the sources start, or the first chunks would
        // find no stream and count as dropped.
        me_.continuation.emplace(std::move(meContinuation));
        them_.continuation.emplace(std::move(themContinuation));
    }
    try {
        meSource_->start();
        themSource_->start();
    } catch (...) {
        // Both are stopped whichever one threw, so the first does not keep running when the second
        // fails.
        stopSources();
        std::lock_guard lock(mutex_);
        clearLocked();
        isRunning_ = false;
        throw;
    }
    std::unique_lock lock(mutex_);
    // A stop() during the source starts may have stopped a source before it was started here, so
    // both are stopped again.
    if (!isRunning_) {
        lock.unlock();
        stopSources();
        throw CaptureError::notRunning();
    }
    return Streams{std::move(meStream), std::move(themStream)};
}

void CaptureEngine::stop() {
    if (isRunning()) {
        // A source hands audio on a fragment at a time: what it gathered up to now belongs to the
        // recording, so it goes on while the streams still take chunks.
        meSource_->flush();
        themSource_->flush();
    }
    std::optional<ChannelStreamContinuation> meContinuation;
    std::optional<ChannelStreamContinuation> themContinuation;
    bool wasRunning = false;
    {
        std::lock_guard lock(mutex_);
        // Only the caller that clears the flag goes on to stop the sources and finish the streams;
        // a repeated or concurrent stop() returns below.
        wasRunning = std::exchange(isRunning_, false);
        meContinuation = std::exchange(me_.continuation, std::nullopt);
        themContinuation = std::exchange(them_.continuation, std::nullopt);
        me_.ring.reset();
        them_.ring.reset();
    }
    if (!wasRunning) {
        return;
    }
    stopSources();
    if (meContinuation) {
        meContinuation->finish();
    }
    if (themContinuation) {
        themContinuation->finish();
    }
}

void CaptureEngine::emit(AudioChunk chunk) {
    std::unique_lock lock(mutex_);
    // Chunks that arrive while stopped or paused are discarded without counting as dropped.
    if (!isRunning_ || isPaused_) {
        return;
    }
    ChannelState& channel = state(chunk.channel);
    if (channel.ring) {
        channel.ring->write(chunk.data);
    }
    // Running without a continuation is the short state between the two locked blocks of start().
    if (!channel.continuation) {
        ++droppedChunks_;
        return;
    }
    // Pauses of 2 s and 3 s with no chunk between them arrive as 5 on the channel's next chunk;
    // the one after carries none of it.
    if (channel.pendingPausedSeconds > 0) {
        chunk.pausedSecondsBefore = std::exchange(channel.pendingPausedSeconds, 0.0);
    }
    // Offering outside the lock would race with stop() taking the continuation away; the offer
    // itself never waits on the consumer, so holding the engine's lock across it stays short.
    const auto result = channel.continuation->offer(std::move(chunk));
    if (result != ChannelStreamContinuation::OfferResult::enqueued) {
        ++droppedChunks_;
    }
}

// Passing false ends the pause without crediting any seconds, and a resume() after that adds none
// either, since it counts only while paused.
void CaptureEngine::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    isPaused_ = paused;
}

void CaptureEngine::resume(double afterPausedFor) {
    std::lock_guard lock(mutex_);
    // A zero or negative duration adds nothing but still ends the pause. Each channel keeps its
    // own sum, as their next chunks come at different times.
    if (isPaused_ && afterPausedFor > 0) {
        me_.pendingPausedSeconds += afterPausedFor;
        them_.pendingPausedSeconds += afterPausedFor;
    }
    isPaused_ = false;
}

bool CaptureEngine::isRunning() const {
    std::lock_guard lock(mutex_);
    return isRunning_;
}

bool CaptureEngine::isPaused() const {
    std::lock_guard lock(mutex_);
    return isPaused_;
}

// The count runs over the engine's whole life; start() does not reset it.
std::uint64_t CaptureEngine::droppedChunks() const {
    std::lock_guard lock(mutex_);
    return droppedChunks_;
}

int CaptureEngine::ringAllocationCount() const {
    std::lock_guard lock(mutex_);
    return ringAllocationCount_;
}

}  // namespace ruzovired
