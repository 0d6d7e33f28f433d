/*
 * Runs the engine with two hand-fed sources, one per channel, and checks what comes out of the two
 * streams that start() returns. A source emits chunks into the engine, which adds pause and loss
 * information and offers them to the bounded stream of their channel. stop() ends the streams, and
 * what they still hold can be taken afterwards, so the tests push, stop and then drain. Chunks the
 * engine had to give up are counted, except those that arrive while it is paused or stopped.
 */
#include "capture/CaptureEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "capture/CaptureError.h"
#include "capture/doubles/ManualCaptureSource.h"

namespace ruzovired {
namespace {

using Channel = AudioChunk::Channel;

class CaptureEngineTest : public ::testing::Test {
  protected:
    CaptureEngineTest()
        : me(std::make_shared<ManualCaptureSource>(Channel::me)),
          them(std::make_shared<ManualCaptureSource>(Channel::them)),
          engine(std::make_shared<CaptureEngine>(me, them)) {
        // Attached only now, because the engine needs the sources in its constructor and the
        // sources need the finished engine to emit into.
        me->attach(engine);
        them->attach(engine);
    }

    // Takes what a stream holds until it ends.
    static std::vector<AudioChunk> drain(ChannelStream& stream) {
        std::vector<AudioChunk> chunks;
        // Nobody requests this stop, so next() gives nothing only when the stream has ended.
        // Draining before engine->stop() would wait forever.
        std::stop_source never;
        while (auto chunk = stream.next(never.get_token())) {
            chunks.push_back(std::move(*chunk));
        }
        return chunks;
    }

    std::shared_ptr<ManualCaptureSource> me;
    std::shared_ptr<ManualCaptureSource> them;
    std::shared_ptr<CaptureEngine> engine;
};

TEST_F(CaptureEngineTest, StartsBothSourcesAndEndsTheStreamsAfterTheirChunksOnStop) {
    auto streams = engine->start();
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(me->started());
    EXPECT_TRUE(them->started());
    // One ring per source and start. The count adds up over starts; the test of a failing source
    // gets to 4.
    EXPECT_EQ(engine->ringAllocationCount(), 2);

    me->push({1, 2, 3, 4}, 10);
    them->push({5, 6}, 20);
    me->push({7, 8}, 30);
    engine->stop();
    EXPECT_FALSE(me->started());
    EXPECT_FALSE(them->started());

    const auto meChunks = drain(streams.me);
    ASSERT_EQ(meChunks.size(), 2U);
    // The last two values are the paused seconds and the lost bytes before the chunk, both zero in
    // an undisturbed run.
    EXPECT_EQ(meChunks[0], (AudioChunk{Channel::me, 10, {1, 2, 3, 4}, false, 0, 0}));
    EXPECT_EQ(meChunks[1].sampleTime, 30U);
    const auto themChunks = drain(streams.them);
    ASSERT_EQ(themChunks.size(), 1U);
    EXPECT_EQ(themChunks[0].channel, Channel::them);

    // After stop a chunk is discarded without being counted.
    me->push({9}, 40);
    EXPECT_EQ(engine->droppedChunks(), 0U);
}

TEST_F(CaptureEngineTest, WhatTheSourcesGatheredReachesTheirStreamsBeforeTheStreamsEnd) {
    auto streams = engine->start();
    me->push({1}, 10);
    // Gathered audio stays in the source until it is stopped. The engine must therefore stop the
    // sources before it ends the streams, or this last piece would find its stream closed.
    me->gather({2, 3}, 20);
    them->gather({4}, 5);
    engine->stop();

    const auto meChunks = drain(streams.me);
    ASSERT_EQ(meChunks.size(), 2U);
    EXPECT_EQ(meChunks[1], (AudioChunk{Channel::me, 20, {2, 3}, false, 0, 0}));
    const auto themChunks = drain(streams.them);
    ASSERT_EQ(themChunks.size(), 1U);
    EXPECT_EQ(themChunks[0], (AudioChunk{Channel::them, 5, {4}, false, 0, 0}));
    EXPECT_EQ(engine->droppedChunks(), 0U);
}

// The refusal comes before any source is touched: me was started once, and the streams of the
// first start still deliver.
TEST_F(CaptureEngineTest, StartOnARunningEngineFailsAndLeavesItRunning) {
    auto streams = engine->start();
    try {
        engine->start();
        FAIL() << "second start accepted";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error, CaptureError::alreadyRunning());
    }
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(me->startCount(), 1);
    me->push({1}, 0);
    engine->stop();
    EXPECT_EQ(drain(streams.me).size(), 1U);
}

TEST_F(CaptureEngineTest, ASourceThatFailsToStartLeavesEverythingStoppedAndAStartAfterwardsWorks) {
    them->failStartWith(std::make_exception_ptr(CaptureError::sourceFailed("no monitor source")));
    try {
        engine->start();
        FAIL() << "start succeeded";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error, CaptureError::sourceFailed("no monitor source"));
    }
    EXPECT_FALSE(engine->isRunning());
    // The source that failed is stopped as well, not just the one already started, so stop() on a
    // source must cope with a start that did not succeed.
    EXPECT_EQ(me->stopCount(), 1);
    EXPECT_EQ(them->stopCount(), 1);
    EXPECT_FALSE(me->started());

    them->failStartWith(nullptr);
    auto streams = engine->start();
    EXPECT_TRUE(engine->isRunning());
    // Two rings from the failed start and two from this one; rings are allocated even when a
    // source then fails.
    EXPECT_EQ(engine->ringAllocationCount(), 4);
    them->push({1, 2}, 0);
    engine->stop();
    EXPECT_EQ(drain(streams.them).size(), 1U);
}

// Pauses add up until the next chunk: 3 + 2 = 5 seconds, while the 7 is ignored. Each channel
// keeps its own sum, so taking it for me leaves it in place for them.
TEST_F(CaptureEngineTest, PausesReachEachChannelOnceOnItsFirstChunkAfterTheResume) {
    auto streams = engine->start();
    engine->setPaused(true);
    me->push({1}, 0);  // refused while paused, not counted
    engine->resume(3);
    engine->setPaused(true);
    engine->resume(2);
    engine->resume(7);  // not paused: adds nothing
    EXPECT_FALSE(engine->isPaused());
    me->push({2}, 1);
    me->push({3}, 2);
    them->push({4}, 3);
    engine->stop();

    const auto meChunks = drain(streams.me);
    ASSERT_EQ(meChunks.size(), 2U);
    EXPECT_EQ(meChunks[0].pausedSecondsBefore, 5.0);
    EXPECT_EQ(meChunks[1].pausedSecondsBefore, 0.0);
    const auto themChunks = drain(streams.them);
    ASSERT_EQ(themChunks.size(), 1U);
    EXPECT_EQ(themChunks[0].pausedSecondsBefore, 5.0);
    EXPECT_EQ(engine->droppedChunks(), 0U);
}

TEST_F(CaptureEngineTest, AFullStreamPushesOutItsOldestChunkAndCarriesItsAudioOntoTheNext) {
    auto streams = engine->start();
    engine->setPaused(true);
    engine->resume(1.5);
    // A stream holds 64 chunks, so the 65th pushes out the first. Each chunk is 19200 bytes long,
    // the exact loss that chunk 2 then reports.
    for (std::uint64_t i = 1; i <= 65; ++i) {
        me->push(std::vector<std::uint8_t>(19200, static_cast<std::uint8_t>(i)), i);
    }
    engine->stop();
    const auto chunks = drain(streams.me);
    ASSERT_EQ(chunks.size(), 64U);
    EXPECT_EQ(chunks.front().sampleTime, 2U);
    EXPECT_EQ(chunks.back().sampleTime, 65U);
    EXPECT_EQ(chunks.front().lostBytesBefore, 19200U);
    EXPECT_EQ(chunks.front().pausedSecondsBefore, 1.5);  // chunk 1 carried the pause
    EXPECT_EQ(chunks[1].lostBytesBefore, 0U);
    EXPECT_EQ(engine->droppedChunks(), 1U);
}

TEST_F(CaptureEngineTest, ChunksForAStreamWhoseConsumerHasGoneAreCounted) {
    // The inner block below moves the stream out and destroys it, which is how a consumer goes
    // away. The two chunks for them are then counted as dropped, while the one for me still has
    // its stream.
    auto streams = engine->start();
    { auto gone = std::move(streams.them); }
    them->push({1}, 0);
    them->push({2}, 1);
    me->push({3}, 2);
    EXPECT_EQ(engine->droppedChunks(), 2U);
    engine->stop();
}

// A source whose start runs a hook first, to let a stop arrive in the middle of a start.
class HookedSource final : public CaptureSource {
  public:
    HookedSource(Channel channel, std::function<void()> onStart)
        : channel_(channel), onStart_(std::move(onStart)) {}
    Channel channel() const override { return channel_; }
    void start() override {
        if (onStart_) {
            onStart_();
        }
    }
    void stop() override { ++stops; }

    // Counts the calls, because the engine may stop a source more than once in one failed start.
    int stops = 0;

  private:
    Channel channel_;
    std::function<void()> onStart_;
};

TEST(CaptureEngineStop, AStopDuringStartMakesTheStartFailWithEverythingStoppedAgain) {
    // The hook needs the engine, and the engine needs the sources first, so the pointer is filled
    // in later. Being weak, it also keeps source and engine from holding each other alive.
    std::weak_ptr<CaptureEngine> weak;
    auto me = std::make_shared<HookedSource>(Channel::me, nullptr);
    auto them = std::make_shared<HookedSource>(Channel::them, [&] { weak.lock()->stop(); });
    auto engine = std::make_shared<CaptureEngine>(me, them);
    weak = engine;
    try {
        engine->start();
        FAIL() << "start succeeded";
    } catch (const CaptureError& error) {
        // The start notices that it was overtaken and reports notRunning, instead of returning
        // streams that have already ended.
        EXPECT_EQ(error, CaptureError::notRunning());
    }
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(me->stops, 2);  // by the stop, and again by the failing start
    EXPECT_EQ(them->stops, 2);
    engine->emit(AudioChunk{Channel::me, 0, {1}, false, 0, 0});
    EXPECT_EQ(engine->droppedChunks(), 0U);
}

TEST(ChannelStream, TakingGivesUpWhenStopIsRequestedAndCarriesChainedLosses) {
    auto [stream, continuation] = makeChannelStream(2);
    // Stop is requested before the call, so next() must give up at once on an empty stream instead
    // of waiting.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(stream.next(stop.get_token()), std::nullopt);

    // A waiting consumer is woken by a stop request from another thread.
    std::stop_source later;
    // Starts out holding a chunk, so finding it empty afterwards proves that next() returned
    // nothing.
    std::optional<AudioChunk> taken = AudioChunk{};
    std::jthread consumer([&taken, &stream = stream, &later] { taken = stream.next(later.get_token()); });
    later.request_stop();
    consumer.join();
    EXPECT_EQ(taken, std::nullopt);

    using Result = ChannelStreamContinuation::OfferResult;
    EXPECT_EQ(continuation.offer(AudioChunk{Channel::me, 1, {1, 1}, false, 0.5, 3}), Result::enqueued);
    EXPECT_EQ(continuation.offer(AudioChunk{Channel::me, 2, {2}, false, 0, 0}), Result::enqueued);
    // The stream holds 2, so chunk 3 pushes out chunk 1, whose 2 bytes and 3 earlier lost ones go
    // to chunk 2 as 5. Chunk 4 then pushes out chunk 2, and 5 + 1 = 6 goes to chunk 3. The 0.5 s
    // pause moves along the same way.
    EXPECT_EQ(continuation.offer(AudioChunk{Channel::me, 3, {3}, false, 0, 0}),
              Result::enqueuedDroppingOldest);
    EXPECT_EQ(continuation.offer(AudioChunk{Channel::me, 4, {4}, false, 0, 0}),
              Result::enqueuedDroppingOldest);
    // Finishing refuses further chunks but keeps the waiting ones: 3 and 4 are still taken below
    // before the end is reported.
    continuation.finish();
    EXPECT_EQ(continuation.offer(AudioChunk{}), Result::terminated);

    std::stop_source never;
    const auto first = stream.next(never.get_token());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sampleTime, 3U);
    // Chunk 1 (2 bytes, 3 lost before it, 0.5 s pause) and chunk 2 (1 byte) went before chunk 3.
    EXPECT_EQ(first->lostBytesBefore, 6U);
    EXPECT_EQ(first->pausedSecondsBefore, 0.5);
    EXPECT_EQ(stream.next(never.get_token())->sampleTime, 4U);
    EXPECT_EQ(stream.next(never.get_token()), std::nullopt);
}

TEST(CaptureEngineDeathTest, SourcesOfTheWrongChannelStopTheProcess) {
    // This style runs the test in a freshly started process instead of a plain fork, which matters
    // in a program that uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto me = std::make_shared<ManualCaptureSource>(Channel::me);
    // The second source must be of channel them. The text is a pattern the dying process's error
    // output has to match, so the message must name the channel.
    EXPECT_DEATH(CaptureEngine(me, me), "them");
}

}  // namespace
}  // namespace ruzovired
