#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "capture/encoding/AudioChunk.h"

namespace ruzovired {

struct ChannelStreamState;
class ChannelStreamContinuation;

// The consumer end of one channel's bounded chunk queue. Dropping it tells the producer that
// nobody listens any more.
class ChannelStream {
  public:
    ChannelStream(ChannelStream&&) noexcept = default;
    ChannelStream& operator=(ChannelStream&&) noexcept;
    ChannelStream(const ChannelStream&) = delete;
    ChannelStream& operator=(const ChannelStream&) = delete;
    ~ChannelStream();

    // Waits for the next chunk. Nothing once the producer has finished and the buffered chunks are
    // taken, or as soon as `stop` is requested.
    std::optional<AudioChunk> next(std::stop_token stop);

  private:
    friend std::pair<ChannelStream, ChannelStreamContinuation> makeChannelStream(std::size_t limit);
    explicit ChannelStream(std::shared_ptr<ChannelStreamState> state) : state_(std::move(state)) {}

    std::shared_ptr<ChannelStreamState> state_;
};

// The producer end. A chunk offered to a full queue is accepted and the oldest buffered one is
// pushed out; its audio is carried onto the next chunk as lostBytesBefore (and its pause seconds as
// pausedSecondsBefore), so the channel's timeline keeps its length.
class ChannelStreamContinuation {
  public:
    enum class OfferResult {
        enqueued,
        enqueuedDroppingOldest,  // accepted; the oldest buffered chunk was pushed out
        terminated,              // finished, or the consumer has gone; the chunk was not taken
    };

    ChannelStreamContinuation(ChannelStreamContinuation&&) noexcept = default;
    ChannelStreamContinuation& operator=(ChannelStreamContinuation&&) noexcept;
    ChannelStreamContinuation(const ChannelStreamContinuation&) = delete;
    ChannelStreamContinuation& operator=(const ChannelStreamContinuation&) = delete;
    // Finishes the stream.
    ~ChannelStreamContinuation();

    OfferResult offer(AudioChunk chunk);
    // The consumer then takes what is buffered and sees the end.
    void finish();

  private:
    friend std::pair<ChannelStream, ChannelStreamContinuation> makeChannelStream(std::size_t limit);
    explicit ChannelStreamContinuation(std::shared_ptr<ChannelStreamState> state)
        : state_(std::move(state)) {}

    std::shared_ptr<ChannelStreamState> state_;
};

// A new queue holding at most `limit` chunks (at least 1).
std::pair<ChannelStream, ChannelStreamContinuation> makeChannelStream(std::size_t limit);

}  // namespace ruzovired
