/*
 * Passes audio chunks from one producer to one consumer through a bounded queue in a shared state
 * block. The two ends come from makeChannelStream as a pair, and each signals its departure when
 * destroyed or assigned over. The producer never waits for room: a full queue gives up its oldest
 * chunk instead. A moved-from end has no state, so neither next() nor offer() may be called on it.
 */
#include "capture/ChannelStream.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace ruzovired {

struct ChannelStreamState {
    // At least 1, so that after an eviction the newly pushed chunk is still there to take over the
    // lost length.
    explicit ChannelStreamState(std::size_t limit) : limit(std::max<std::size_t>(1, limit)) {}

    void finish() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        ready.notify_all();
    }

    // Nobody is woken here, since the producer never waits; its next offer() sees the flag and
    // returns terminated.
    void leave() {
        std::lock_guard lock(mutex);
        consumerGone = true;
        chunks.clear();
    }

    const std::size_t limit;
    std::mutex mutex;
    std::condition_variable_any ready;
    std::deque<AudioChunk> chunks;
    bool finished = false;
    bool consumerGone = false;
};

namespace {

// The pushed-out chunk's audio and pause become a gap before the chunk that now leads the queue.
void carryOnto(AudioChunk& head, const AudioChunk& evicted) {
    // The evicted chunk's own gap is added too, so repeated evictions add up: 400 bytes of data
    // with 100 already lost before them add 500 to the new head.
    head.lostBytesBefore += evicted.data.size() + evicted.lostBytesBefore;
    head.pausedSecondsBefore += evicted.pausedSecondsBefore;
}

}  // namespace

std::pair<ChannelStream, ChannelStreamContinuation> makeChannelStream(std::size_t limit) {
    auto state = std::make_shared<ChannelStreamState>(limit);
    return {ChannelStream(state), ChannelStreamContinuation(state)};
}

ChannelStream& ChannelStream::operator=(ChannelStream&& other) noexcept {
    if (this != &other) {
        if (state_) {
            state_->leave();
        }
        state_ = std::move(other.state_);
    }
    return *this;
}

ChannelStream::~ChannelStream() {
    if (state_) {
        state_->leave();
    }
}

std::optional<AudioChunk> ChannelStream::next(std::stop_token stop) {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, stop, [&] { return !state_->chunks.empty() || state_->finished; });
    // A stop request wins even over buffered chunks, whereas finishing lets the consumer drain
    // them first.
    if (stop.stop_requested() || state_->chunks.empty()) {
        return std::nullopt;
    }
    AudioChunk chunk = std::move(state_->chunks.front());
    state_->chunks.pop_front();
    return chunk;
}

ChannelStreamContinuation& ChannelStreamContinuation::operator=(ChannelStreamContinuation&& other) noexcept {
    if (this != &other) {
        if (state_) {
            state_->finish();
        }
        state_ = std::move(other.state_);
    }
    return *this;
}

ChannelStreamContinuation::~ChannelStreamContinuation() {
    if (state_) {
        state_->finish();
    }
}

ChannelStreamContinuation::OfferResult ChannelStreamContinuation::offer(AudioChunk chunk) {
    bool dropped = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->finished || state_->consumerGone) {
            return OfferResult::terminated;
        }
        state_->chunks.push_back(std::move(chunk));
        // Checked after the push, so with a limit of 1 the queue briefly holds two chunks and the
        // new one becomes the head.
        if (state_->chunks.size() > state_->limit) {
            AudioChunk evicted = std::move(state_->chunks.front());
            state_->chunks.pop_front();
            carryOnto(state_->chunks.front(), evicted);
            dropped = true;
        }
    }
    state_->ready.notify_one();
    return dropped ? OfferResult::enqueuedDroppingOldest : OfferResult::enqueued;
}

void ChannelStreamContinuation::finish() {
    if (state_) {
        state_->finish();
    }
}

}  // namespace ruzovired
