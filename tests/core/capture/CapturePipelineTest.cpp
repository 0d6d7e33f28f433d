// The whole road of a recording's audio: hand-driven sources → engine → pumps → sink with the real
// AAC encoder → plain-file store, read back with ffprobe.

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureSink.h"
#include "capture/doubles/ManualCaptureSource.h"
#include "capture/doubles/PlainFileCaptureSinkStore.h"
#include "capture/encoding/AACEncoder.h"
#include "common/TempDir.h"

namespace ruzovired {
namespace {

using Channel = AudioChunk::Channel;

// Each test gets its own temporary folder, two hand-driven sources attached to one engine, and a
// store that writes below "rec". The sink is left null until makeSink runs, so a test has to call
// makeSink before anything ingests.
class CapturePipelineTest : public ::testing::Test {
  protected:
    CapturePipelineTest()
        : me(std::make_shared<ManualCaptureSource>(Channel::me)),
          them(std::make_shared<ManualCaptureSource>(Channel::them)),
          engine(std::make_shared<CaptureEngine>(me, them)),
          store(std::make_shared<PlainFileCaptureSinkStore>(dir.path() / "rec")) {
        me->attach(engine);
        them->attach(engine);
    }

    // A null meEncoder selects the real AAC encoder for the microphone, while them gets the real
    // one in either case. A test can thus spoil one channel and keep the other as its control.
    void makeSink(const CaptureFormat& format, std::unique_ptr<AudioEncoding> meEncoder = nullptr) {
        CaptureSink::Encoders encoders;
        encoders[Channel::me] = meEncoder ? std::move(meEncoder) : std::make_unique<AACEncoder>(format);
        encoders[Channel::them] = std::make_unique<AACEncoder>(format);
        sink = std::make_unique<CaptureSink>(
            store, Uuid::random(), std::move(encoders),
            CaptureSink::Formats{{Channel::me, format}, {Channel::them, format}});
    }

    // One pump per channel, as the recording session runs them; encode failures are counted.
    void startPumps(CaptureEngine::Streams streams) {
        // The stream is moved into the thread's lambda, so each pump owns its stream. The lambda
        // is mutable because next is called on that captured stream. The jthread passes in its own
        // stop token.
        auto pump = [this](ChannelStream stream) {
            return std::jthread([this, stream = std::move(stream)](std::stop_token stop) mutable {
                while (auto chunk = stream.next(stop)) {
                    try {
                        sink->ingest(*chunk);
                    } catch (const std::exception&) {
                        // Catching here keeps the pump draining after a bad chunk. An exception
                        // that left the thread function would end the whole test program through
                        // std::terminate.
                        ++failedIngests;
                    }
                }
            });
        };
        pumps.push_back(pump(std::move(streams.me)));
        pumps.push_back(pump(std::move(streams.them)));
    }

    // Waits for the pumps to take everything to the end of their streams (never cancels them).
    void joinPumps() {
        // A pump leaves its loop when next returns nothing, so the tests stop the engine before
        // they call this. Joining without requesting a stop lets the chunks still queued reach the
        // sink.
        for (auto& pump : pumps) {
            pump.join();
        }
        pumps.clear();
    }

    // An absent file gives nullopt, which keeps "no pauses were written" apart from a stored list
    // that happens to be empty.
    std::optional<ChannelPauses> storedPauses(Channel channel) const {
        const auto path = dir.path() / "rec" / (std::string(rawValue(channel)) + "Pauses.json");
        if (!std::filesystem::exists(path)) {
            return std::nullopt;
        }
        return testing::readJson(path).get<ChannelPauses>();
    }

    // Declared first because the store's path is built from it in the constructor, and so that the
    // folder is removed after the other members are gone.
    ruzovired::testing::TempDir dir;
    std::shared_ptr<ManualCaptureSource> me;
    std::shared_ptr<ManualCaptureSource> them;
    std::shared_ptr<CaptureEngine> engine;
    std::shared_ptr<PlainFileCaptureSinkStore> store;
    std::unique_ptr<CaptureSink> sink;
    // Declared after sink, so leftover pump threads are stopped and joined before the sink they
    // use is destroyed.
    std::vector<std::jthread> pumps;
    std::atomic<int> failedIngests = 0;
};

struct PipelineCase {
    const char* name;
    bool sixteenBit;
};

void PrintTo(const PipelineCase& c, std::ostream* out) {
    *out << c.name;
}

class CapturePipelineFormats : public CapturePipelineTest,
                               public ::testing::WithParamInterface<PipelineCase> {};

TEST_P(CapturePipelineFormats, TenSecondsOfToneBecomeAStoredAACStreamThatFFprobeReads) {
    const bool sixteen = GetParam().sixteenBit;
    // The samples pushed below have to match this choice: two bytes each from int16Bytes or four
    // bytes each from floatBytes.
    const CaptureFormat format = sixteen ? CaptureFormat{48000, 1, 16, false, true, 2, 1}
                                         : CaptureFormat{48000, 1, 32, true, true, 4, 1};
    makeSink(format);
    startPumps(engine->start());
    // 200 ms chunks: the whole recording fits a stream's 64 chunks however far the pumps lag.
    constexpr std::size_t kChunkFrames = 9600;
    // 50 chunks of 9,600 frames make 480,000 frames, which is 10 s at 48 kHz and the basis of the
    // counts checked below.
    for (std::size_t chunk = 0; chunk < 50; ++chunk) {
        const auto samples = testing::sineSamples(kChunkFrames, 48000, 440, 0.5F, chunk * kChunkFrames);
        auto bytes = sixteen ? testing::int16Bytes(samples) : testing::floatBytes(samples);
        // Both channels get identical bytes, which is what lets the two stored files be compared
        // at the end. The copy for them has to come first, because the second push moves the
        // buffer away.
        them->push(bytes, chunk * kChunkFrames);
        me->push(std::move(bytes), chunk * kChunkFrames);
    }
    engine->stop();
    joinPumps();
    sink->finish(10);
    EXPECT_EQ(failedIngests, 0);
    EXPECT_EQ(engine->droppedChunks(), 0U);

    const auto path = store->channelFile(RecordingChannel::them);
    const auto stream = testing::readBytes(path);
    ASSERT_GE(stream.size(), 4U);
    // These bytes start an ADTS header: the sync pattern without a checksum, then the fields for
    // the LC profile, 48 kHz and one channel, the same facts ffprobe is asked for below.
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin(), stream.begin() + 4),
              (std::vector<std::uint8_t>{0xFF, 0xF1, 0x4C, 0x40}));
    const auto frames = testing::adtsFrames(stream);
    ASSERT_TRUE(frames) << "a frame's length field does not match the stream";

    const auto probed = testing::probe(path);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codecName, "aac");
    EXPECT_EQ(probed->profile, "LC");
    EXPECT_EQ(probed->sampleRate, 48000);
    EXPECT_EQ(probed->channels, 1);
    // 480,000 frames at 1,024 per packet is 468.75, so 469 packets cover the audio. The expected
    // value leaves room for the encoder's delay.
    EXPECT_NEAR(probed->packets, 470, 1);
    EXPECT_EQ(static_cast<std::size_t>(probed->packets), frames->size());
    const double seconds = static_cast<double>(probed->packets) * 1024 / 48000;
    EXPECT_NEAR(seconds, 10.0, 0.05);
    const double kbps = static_cast<double>(stream.size()) * 8 / seconds / 1000;
    EXPECT_GE(kbps, 30);
    EXPECT_LE(kbps, 40);

    // Batched appends: one per 16 KiB or more, never one per chunk.
    const auto appends = store->appends(RecordingChannel::them);
    EXPECT_LT(appends.size(), 20U);
    // The last append is left out because finish stores whatever remains, however small. Writing
    // the bound as i + 1 avoids an unsigned wrap when there are no appends.
    for (std::size_t i = 0; i + 1 < appends.size(); ++i) {
        EXPECT_GE(appends[i], 16384U);
    }
    EXPECT_EQ(testing::readBytes(store->channelFile(RecordingChannel::me)), stream);
    const auto envelope = testing::readJson(dir.path() / "rec" / "them.envelope.json").get<ChannelEnvelope>();
    // 200 peaks over 10 s is one per 50 ms, or 2,400 frames.
    EXPECT_EQ(envelope.peaks.size(), 200U);
    EXPECT_FALSE(storedPauses(Channel::them));
}

INSTANTIATE_TEST_SUITE_P(Samples, CapturePipelineFormats,
                         ::testing::Values(PipelineCase{"float32", false}, PipelineCase{"int16", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing reads the stream until the engine has stopped, so the overflow is exact: 65 chunks meet
// a queue of 64, and the oldest one is pushed out.
TEST_F(CapturePipelineTest, AChunkPushedOutOfAFullQueueBecomesAGapInTheStoredSideData) {
    const CaptureFormat format{48000, 1, 32, true, true, 4, 1};
    makeSink(format);
    auto streams = engine->start();
    for (std::uint64_t chunk = 1; chunk <= 65; ++chunk) {
        them->push(testing::floatBytes(testing::sineSamples(4800, 48000, 440, 0.5F, (chunk - 1) * 4800)),
                   chunk);
    }
    engine->stop();
    EXPECT_EQ(engine->droppedChunks(), 1U);

    std::vector<std::uint64_t> received;
    std::stop_source never;
    // The stop source is never triggered, so the loop ends because the stopped stream runs dry and
    // not through cancellation.
    while (auto chunk = streams.them.next(never.get_token())) {
        received.push_back(chunk->sampleTime);
        sink->ingest(*chunk);
    }
    ASSERT_EQ(received.size(), 64U);
    EXPECT_EQ(received.front(), 2U);
    EXPECT_EQ(received.back(), 65U);
    // A chunk after stop is discarded and not counted.
    them->push(std::vector<std::uint8_t>(19200, 0), 66);
    EXPECT_EQ(engine->droppedChunks(), 1U);

    sink->finish(7);
    EXPECT_EQ(sink->lostFrames(Channel::them), 4800);
    // The lost first chunk of 4,800 frames becomes a 0.1 s gap at frame 0. The total counts the 64
    // chunks that were stored, not the 65 pushed.
    EXPECT_EQ(storedPauses(Channel::them), (ChannelPauses{48000, 64 * 4800, {{0, 0.1}}}));
    EXPECT_FALSE(storedPauses(Channel::me));
}

// An encoder that fails for one chunk and otherwise passes through to the real one.
class FailingOnceEncoder final : public AudioEncoding {
  public:
    FailingOnceEncoder(const CaptureFormat& format, int failingCall)
        : real_(format), failingCall_(failingCall) {}
    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> pcm) override {
        // The count starts at 0, so a failingCall of 10 hits the eleventh chunk. That chunk never
        // reaches the real encoder, which simply carries on with the next one.
        if (calls_++ == failingCall_) {
            throw std::runtime_error("AAC encode failed: injected");
        }
        return real_.encode(pcm);
    }
    std::vector<std::uint8_t> finish() override { return real_.finish(); }

  private:
    AACEncoder real_;
    int failingCall_;
    int calls_ = 0;
};

TEST_F(CapturePipelineTest, AChunkThatFailsToEncodeLeavesAGapOnItsOwnChannelOnly) {
    const CaptureFormat format{48000, 1, 32, true, true, 4, 1};
    makeSink(format, std::make_unique<FailingOnceEncoder>(format, 10));
    startPumps(engine->start());
    for (std::size_t chunk = 0; chunk < 30; ++chunk) {
        const auto bytes = testing::floatBytes(testing::sineSamples(4800, 48000, 440, 0.5F, chunk * 4800));
        me->push(bytes, chunk);
        them->push(bytes, chunk);
    }
    engine->stop();
    joinPumps();
    sink->finish(3);
    EXPECT_EQ(failedIngests, 1);
    // Ten chunks precede the failed one, so its 0.1 s gap sits at frame 48,000, and 29 of the 30
    // chunks count towards the total.
    EXPECT_EQ(storedPauses(Channel::me), (ChannelPauses{48000, 29 * 4800, {{10 * 4800, 0.1}}}));
    EXPECT_FALSE(storedPauses(Channel::them));
    const auto probed = testing::probe(store->channelFile(RecordingChannel::me));
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->sampleRate, 48000);
}

}  // namespace
}  // namespace ruzovired
