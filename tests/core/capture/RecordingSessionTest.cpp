// The recording session over the real pipeline: hand-driven sources, the engine, the AAC encoder,
// the sink and the plain-file store, with the health runtime on manual clocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "AudioTestSupport.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureError.h"
#include "capture/RecordingSession.h"
#include "capture/doubles/ManualCaptureSource.h"
#include "capture/doubles/ManualDeviceWatcher.h"
#include "capture/doubles/PlainFileCaptureSinkStore.h"
#include "capture/encoding/AACEncoder.h"
#include "common/Patience.h"
#include "common/TempDir.h"
#include "consent/doubles/InMemoryAuthorizationLedger.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RecordingEventLog.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "meetings/RuzoviredMeeting.h"
#include "storage/RecordingStoreError.h"
#include "storage/doubles/InMemoryRecordingItemStore.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {
namespace {

using Channel = AudioChunk::Channel;
using R = HealthReason;
using namespace std::chrono_literals;
using testing::monoFormat;

using testing::kPatience;

// Counts, per channel, the chunks an encoder was given and the store appends that have returned.
class Progress {
  public:
    // The counter is passed by reference, so choosing it reads no value outside the lock; the
    // increment itself happens under the mutex. The notification comes after the inner block has
    // unlocked, so a woken waiter does not run straight into a held mutex.
    void note(std::size_t& counter) {
        {
            std::lock_guard lock(mutex_);
            ++counter;
        }
        changed_.notify_all();
    }
    void encoded(Channel channel) { note(channel == Channel::me ? meEncoded_ : themEncoded_); }
    void appended(RecordingChannel channel) {
        note(channel == RecordingChannel::me ? meAppended_ : themAppended_);
    }

    // `count` is the total since the fixture was built, not the number still to come. Returns
    // false if kPatience runs out first.
    bool waitForEncoded(Channel channel, std::size_t count) {
        return waitFor(channel == Channel::me ? meEncoded_ : themEncoded_, count);
    }
    bool waitForAppended(RecordingChannel channel, std::size_t count) {
        return waitFor(channel == RecordingChannel::me ? meAppended_ : themAppended_, count);
    }
    void released() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    // Becomes true from the store's destructor, so a true result means that the last owner of the
    // watched store has let go of it.
    bool waitForReleased() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return released_; });
    }
    // Serves as a baseline: read it before pushing a chunk, then wait for one more than it
    // returned.
    std::size_t appendedCount(RecordingChannel channel) const {
        std::lock_guard lock(mutex_);
        return channel == RecordingChannel::me ? meAppended_ : themAppended_;
    }

  private:
    // `counter` must be one of this object's own counters, because only those are guarded by
    // mutex_. The test is `>=` rather than `==`, so a waiter that wakes late, after several
    // increments, still succeeds.
    bool waitFor(const std::size_t& counter, std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return counter >= count; });
    }

    // Mutable so that the const appendedCount can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t meEncoded_ = 0;
    std::size_t themEncoded_ = 0;
    std::size_t meAppended_ = 0;
    std::size_t themAppended_ = 0;
    bool released_ = false;
};

// Passes every call to the plain-file store and reports each append that has returned or thrown,
// and its own end.
class WatchedSinkStore final : public CaptureSinkStore {
  public:
    WatchedSinkStore(std::shared_ptr<PlainFileCaptureSinkStore> inner, std::shared_ptr<Progress> progress)
        : inner_(std::move(inner)), progress_(std::move(progress)) {}
    // The body runs before the members are destroyed, so progress_ is still valid here.
    ~WatchedSinkStore() override { progress_->released(); }
    // A copy would report its own end, and waitForReleased would then return while another store
    // was still in use.
    WatchedSinkStore(const WatchedSinkStore&) = delete;
    WatchedSinkStore& operator=(const WatchedSinkStore&) = delete;

    void appendChannel(RecordingChannel channel, const Uuid& itemId,
                       std::span<const std::uint8_t> compressedAudio) override {
        // A local guard whose destructor counts the append on both ways out, by return or by
        // exception. A plain statement after the inner call would be skipped on a throw, and tests
        // that inject failures would wait in vain. An append blocked in the inner store is counted
        // only once it gets out.
        struct Report {
            Progress& progress;
            RecordingChannel channel;
            ~Report() { progress.appended(channel); }
        } report{*progress_, channel};
        inner_->appendChannel(channel, itemId, compressedAudio);
    }
    void writeEnvelope(const ChannelEnvelope& envelope, RecordingChannel channel,
                       const Uuid& itemId) override {
        inner_->writeEnvelope(envelope, channel, itemId);
    }
    void writeMeFill(const ChannelFill& fill, const Uuid& itemId) override {
        inner_->writeMeFill(fill, itemId);
    }
    void writePauses(const ChannelPauses& pauses, RecordingChannel channel, const Uuid& itemId) override {
        inner_->writePauses(pauses, channel, itemId);
    }
    Uuid finalize(const Uuid& itemId, std::int64_t durationSeconds) override {
        return inner_->finalize(itemId, durationSeconds);
    }

  private:
    std::shared_ptr<PlainFileCaptureSinkStore> inner_;
    std::shared_ptr<Progress> progress_;
};

// Counts what goes through a channel's encoder.
class CountingEncoder final : public AudioEncoding {
  public:
    CountingEncoder(std::unique_ptr<AudioEncoding> inner, Channel channel, std::shared_ptr<Progress> progress)
        : inner_(std::move(inner)), channel_(channel), progress_(std::move(progress)) {}

    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> pcm) override {
        auto encoded = inner_->encode(pcm);
        // Counted after the inner encoder has returned, so a chunk whose encoding throws is not
        // counted. The store append and the level report for that chunk may still be under way
        // when a waiter wakes.
        progress_->encoded(channel_);
        return encoded;
    }
    // Not counted: the encoded total stays equal to the number of encode calls that succeeded.
    std::vector<std::uint8_t> finish() override { return inner_->finish(); }

  private:
    std::unique_ptr<AudioEncoding> inner_;
    Channel channel_;
    std::shared_ptr<Progress> progress_;
};

// Gives one flush-sized batch for every chunk, so each chunk reaches the store at once.
class BurstEncoder final : public AudioEncoding {
  public:
    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> /*pcm*/) override {
        // The size is the sink's own flush threshold, so the output does not depend on how much
        // PCM came in; even a 480-frame chunk yields a full batch.
        return std::vector<std::uint8_t>(CaptureSink::defaultFlushEveryBytes, 0x5A);
    }
    // Nothing is held back between calls, so there is no tail to hand over at the end.
    std::vector<std::uint8_t> finish() override { return {}; }
};

// Builds a RecordingStoreError that carries `inner` as its nested exception. Rethrowing makes
// `inner` the current exception, which is what throw_with_nested stores; the inner catch then
// captures the combined error. `inner` must not be null, since rethrow_exception requires an
// exception to throw.
std::exception_ptr wrappedInStoreError(std::exception_ptr inner) {
    try {
        std::rethrow_exception(inner);
    } catch (...) {
        try {
            std::throw_with_nested(RecordingStoreError::io("append failed"));
        } catch (...) {
            return std::current_exception();
        }
    }
    // Not reached: rethrow_exception does not return, and the handler above leaves through its own
    // return.
    return nullptr;
}

// The ENOSPC code sits one level down, inside a general I/O store error, so the session can tell a
// full disk only by looking through the nesting.
std::exception_ptr diskFullError() {
    return wrappedInStoreError(std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category())));
}

// Not nested, unlike the disk-full error: here the store error itself carries the reason.
std::exception_ptr storageGoneError() {
    return std::make_exception_ptr(RecordingStoreError::notFound("gone"));
}

// Neither a store error nor a system error, so it has no meaning of its own to the session and
// matters only through the count of failures in a row.
std::exception_ptr ordinaryError() {
    return std::make_exception_ptr(std::runtime_error("flaky"));
}

RuzoviredMeeting meetingOf(std::string externalId, std::optional<std::string> title = std::nullopt,
                           std::optional<std::string> joinProvider = std::nullopt) {
    RuzoviredMeeting meeting;
    meeting.externalId = std::move(externalId);
    meeting.title = std::move(title);
    meeting.joinProvider = std::move(joinProvider);
    return meeting;
}

// Renders each event as its kind followed by " key=value" for each field, in the order the event
// gives them, for example "captureStopped reason=requested outcome=saved". Tests compare these
// strings whole, so a new or reordered field shows up as a failure.
std::vector<std::string> lines(const RecordingEventLog& log) {
    std::vector<std::string> result;
    for (const auto& event : log.events()) {
        std::string line(event.kind());
        for (const auto& [key, value] : event.fields()) {
            line += " " + std::string(key) + "=" + value;
        }
        result.push_back(line);
    }
    return result;
}

class RecordingSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { session = makeSession(); }

    // The factories capture `this` and read the fixture when the session calls them, so a test may
    // still change formats, burstEncoders, themStartError, currentMic or watcher after SetUp. The
    // plain members, such as drainWait and sinkStore, are copied here: a test that replaces one of
    // them must call makeSession again. The lambdas also mean that the session must not use them
    // after the fixture is gone.
    std::shared_ptr<RecordingSession> makeSession() {
        RecordingSession::Dependencies deps;
        deps.authorizations = ledger;
        deps.store = items;
        deps.sinkStore = sinkStore;
        deps.health = runtime;
        deps.clock = captureClock;
        // Each call creates fresh sources and overwrites `me` and `them`, so after a restart the
        // tests push into the newest recording. The sources are attached in a second step because
        // the engine takes them in its constructor and so cannot exist before them.
        deps.makeEngine = [this] {
            me = std::make_shared<ManualCaptureSource>(Channel::me);
            them = std::make_shared<ManualCaptureSource>(Channel::them);
            if (themStartError) {
                them->failStartWith(themStartError);
            }
            auto engine = std::make_shared<CaptureEngine>(me, them);
            me->attach(engine);
            them->attach(engine);
            return engine;
        };
        deps.makeEncoders = [this] {
            CaptureSink::Encoders encoders;
            // Encoders follow the formats map: a channel erased from it gets no encoder.
            // makeFormats returns the same map, which keeps the two in agreement.
            for (const auto& [channel, format] : formats) {
                std::unique_ptr<AudioEncoding> encoder;
                if (burstEncoders) {
                    encoder = std::make_unique<BurstEncoder>();
                } else {
                    encoder = std::make_unique<AACEncoder>(format);
                }
                encoders[channel] = std::make_unique<CountingEncoder>(std::move(encoder), channel, progress);
            }
            return encoders;
        };
        deps.makeFormats = [this] { return formats; };
        deps.makeWatcher = [this] { return watcher; };
        deps.currentInputDeviceName = [this] { return currentMic; };
        deps.eventLog = eventLog;
        deps.drainWait = drainWait;
        return RecordingSession::make(std::move(deps));
    }

    // Pushes `count` chunks of 4,800 frames (0.1 s) of a tone, waiting for each to be encoded.
    void pushTone(Channel channel, int count, float amplitude = 0.5F) {
        // Throws std::out_of_range if the test has erased this channel from formats.
        const auto& format = formats.at(channel);
        auto& source = channel == Channel::me ? me : them;
        for (int i = 0; i < count; ++i) {
            // The first frame number continues from the earlier pushes: the third chunk starts at
            // 2 * 4800 = 9600. That keeps both the positions and the phase of the sine unbroken
            // from chunk to chunk.
            const auto first = static_cast<std::size_t>(pushed(channel)) * 4800;
            const auto samples = testing::sineSamples(4800, 48000, 440, amplitude, first);
            source->push(format.isFloat ? testing::floatBytes(samples) : testing::int16Bytes(samples), first);
            // The increment comes first, so the wait is for the new running total. That total
            // matches Progress only while every chunk of the channel comes through here; after a
            // direct push on the same channel the wait would end one chunk early. A failed ASSERT
            // leaves this helper, not the calling test.
            ASSERT_TRUE(progress->waitForEncoded(channel, ++pushed(channel)));
        }
    }

    // Returned by reference so that pushTone can advance the count. Like the counts in Progress,
    // it runs on across a stop and a new start.
    int& pushed(Channel channel) { return channel == Channel::me ? mePushed : themPushed; }

    // The pumps hand levels to health just after encoding: fires the health tick at the current
    // time until the state is the one expected.
    bool fireUntil(const RecordingHealthState& expected) {
        // The deadline is in real time, while the health clock stands still unless the test moves
        // it. Repeated ticks therefore let a late level arrive without adding recording time.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        do {
            // Fires at least once, so a state left over from before the call is evaluated again
            // before it is accepted.
            scheduler->fire();
        } while (!(runtime->health()->state() == expected) && std::chrono::steady_clock::now() < deadline);
        return runtime->health()->state() == expected;
    }

    // Members are destroyed in reverse order. The directory comes first here so that it outlives
    // the stores that write into it, and the session comes after what its factories read, so the
    // fixture drops it before those members go.
    testing::TempDir dir;
    std::shared_ptr<Progress> progress = std::make_shared<Progress>();
    std::shared_ptr<PlainFileCaptureSinkStore> plain =
        std::make_shared<PlainFileCaptureSinkStore>(dir / "rec");
    std::shared_ptr<WatchedSinkStore> sinkStore = std::make_shared<WatchedSinkStore>(plain, progress);
    std::shared_ptr<InMemoryRecordingItemStore> items = std::make_shared<InMemoryRecordingItemStore>();
    // Only "m-1" is authorized; any other meeting id is refused at start.
    std::shared_ptr<InMemoryAuthorizationLedger> ledger =
        std::make_shared<InMemoryAuthorizationLedger>(std::set<std::string>{"m-1"});
    // Two independent clocks: the session takes its times from this one and the health runtime
    // from the next. A test that needs both to agree has to set both.
    std::shared_ptr<ManualCaptureClock> captureClock = std::make_shared<ManualCaptureClock>(0);
    std::shared_ptr<ManualHealthClock> healthClock = std::make_shared<ManualHealthClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> scheduler = std::make_shared<ManualHealthTickScheduler>();
    std::shared_ptr<RecordingHealthRuntime> runtime =
        std::make_shared<RecordingHealthRuntime>(nullptr, healthClock, scheduler, 0.1);
    std::shared_ptr<RecordingEventLog> eventLog = std::make_shared<RecordingEventLog>();
    // Null by default, so makeWatcher hands the session no watcher unless a test sets one.
    std::shared_ptr<ManualDeviceWatcher> watcher;
    // Null unless a test supplies a sleeper; read only when makeSession runs.
    std::shared_ptr<Sleeper> drainWait;
    std::map<Channel, CaptureFormat> formats{{Channel::me, monoFormat(true)},
                                             {Channel::them, monoFormat(true)}};
    bool burstEncoders = false;
    std::exception_ptr themStartError;
    std::optional<std::string> currentMic = "Built-in Microphone";
    std::shared_ptr<ManualCaptureSource> me;
    std::shared_ptr<ManualCaptureSource> them;
    int mePushed = 0;
    int themPushed = 0;
    std::shared_ptr<RecordingSession> session;
    // The spaces around the provider are deliberate input: the health test relies on the padded
    // name still counting as a provider.
    const RuzoviredMeeting meeting = meetingOf("m-1", "Weekly sync", " zoom ");
};

TEST_F(RecordingSessionTest, RecordsTenSecondsOfBothChannelsAsAacFiles) {
    session->start(meeting);
    EXPECT_TRUE(session->isRunning());
    ASSERT_EQ(items->begun().size(), 1U);
    EXPECT_EQ(items->begun()[0].meetingTitle, "Weekly sync");
    EXPECT_EQ(session->itemId(), items->begun()[0].id);
    for (int second = 0; second < 10; ++second) {
        pushTone(Channel::me, 10);
        pushTone(Channel::them, 10);
    }
    // The duration is taken from this clock, not from the amount of audio, so it has to be moved
    // by hand to match the 100 chunks of 0.1 s pushed per channel.
    captureClock->setT(10);
    const auto uploadId = session->stop(CaptureStopReason::requested);
    ASSERT_TRUE(uploadId);
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(session->itemId(), std::nullopt);
    EXPECT_EQ(plain->finalizedDuration(), 10);
    // Probed only after the stop, when the encoders' tails have been flushed and the item
    // finalized.
    for (const auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        const auto probed = testing::probe(plain->channelFile(channel));
        ASSERT_TRUE(probed) << rawValue(channel);
        EXPECT_EQ(probed->codecName, "aac");
        EXPECT_EQ(probed->profile, "LC");
        EXPECT_EQ(probed->sampleRate, 48000);
        EXPECT_EQ(probed->channels, 1);
        // 10 s are 469 frames of 1,024 samples, plus the encoder's priming.
        EXPECT_GE(probed->packets, 465);
        EXPECT_LE(probed->packets, 475);
    }
    // The whole log is compared, so any extra event during a normal recording fails the test.
    EXPECT_EQ(lines(*eventLog),
              (std::vector<std::string>{"captureStarted", "captureStopped reason=requested outcome=saved"}));
    EXPECT_TRUE(runtime->health()->state() == RecordingHealthState::idle());
}

// One parameter set: the steps run in the order listed, with clock times that must not go
// backwards, and end with a stop.
struct DurationCase {
    std::string name;
    std::vector<std::pair<char, double>> steps;  // 'p' pause, 'r' resume, 's' stop, at a clock time
    std::int64_t duration;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages.
void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordingSessionDurationTest : public RecordingSessionTest,
                                     public ::testing::WithParamInterface<DurationCase> {};

TEST_P(RecordingSessionDurationTest, CountsOnlyActiveTimeRoundedToWholeSeconds) {
    session->start(meeting);
    // 0.1 s of audio is enough, because the expected durations of up to 90 s come from the clock
    // alone.
    pushTone(Channel::me, 1);
    for (const auto& [step, at] : GetParam().steps) {
        // The clock moves before the step, so the pause, resume or stop takes place at the listed
        // time.
        captureClock->setT(at);
        if (step == 'p') {
            session->pause();
        } else if (step == 'r') {
            session->resume();
        } else {
            ASSERT_TRUE(session->stop(CaptureStopReason::requested));
        }
    }
    EXPECT_EQ(plain->finalizedDuration(), GetParam().duration);
}

// Worked cases: a pause from 10 to 25 takes 15 s off 100, giving 85. A pause still open at the
// stop counts up to it, so 90 to 100 takes off 10. With repeats, the pause at 20 does not move the
// start from 10, and the resumes at 5 and 30 find nothing to end, so the result is again 100 - 15
// = 85. The names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Pauses, RecordingSessionDurationTest,
    ::testing::Values(DurationCase{"pausedInTheMiddle", {{'p', 10}, {'r', 25}, {'s', 100}}, 85},
                      DurationCase{"pausedAtTheEnd", {{'p', 90}, {'s', 100}}, 90},
                      DurationCase{"bothKinds", {{'p', 10}, {'r', 25}, {'p', 90}, {'s', 100}}, 75},
                      DurationCase{"halfRoundsUp", {{'s', 84.5}}, 85},
                      DurationCase{"belowHalfRoundsDown", {{'s', 84.49}}, 84},
                      DurationCase{"repeatedPauseAndResumeIgnored",
                                   {{'r', 5}, {'p', 10}, {'p', 20}, {'r', 25}, {'r', 30}, {'s', 100}},
                                   85}),
    [](const auto& info) { return info.param.name; });

TEST_F(RecordingSessionTest, TheFragmentASourceHadGatheredWhenTheStopCameIsEncoded) {
    session->start(meeting);
    pushTone(Channel::me, 3);
    const auto samples = testing::sineSamples(4800, 48000, 440, 0.5F, 3 * 4800);
    // The fragment stays in the source instead of going to the engine. It starts at frame 14,400,
    // right after the three pushed chunks, and only the stop can bring it out.
    me->gather(testing::floatBytes(samples), 3 * 4800);
    captureClock->setT(1);
    ASSERT_TRUE(session->stop(CaptureStopReason::requested));
    // The fourth encoded chunk can only be the gathered one, as pushTone has already accounted for
    // three.
    EXPECT_TRUE(progress->waitForEncoded(Channel::me, 4));
}

TEST_F(RecordingSessionTest, PauseAndResumeFollowTheEngineAndHealth) {
    session->start(meeting);
    captureClock->setT(10);
    healthClock->setT(10);
    session->pause();
    EXPECT_TRUE(session->isPaused());
    // The value is the recorded time so far, and it stays at 10 through the pause: at 20 on the
    // health clock the resumed recording still shows 10, not 20.
    EXPECT_TRUE(runtime->health()->state() == RecordingHealthState::paused(10));
    captureClock->setT(20);
    healthClock->setT(20);
    session->resume();
    EXPECT_FALSE(session->isPaused());
    EXPECT_TRUE(runtime->health()->state() == RecordingHealthState::recording(10, {}));
    // Audio after a resume carries the pause to the sink, which records it as a pause point.
    pushTone(Channel::me, 1);
    captureClock->setT(30);
    ASSERT_TRUE(session->stop(CaptureStopReason::requested));
    // Read after the stop, when the pause file has been written. The gap is 20 - 10 = 10 s on the
    // capture clock.
    const auto pauses = testing::readJson(plain->folder() / "mePauses.json");
    EXPECT_DOUBLE_EQ(pauses["points"][0]["gapSeconds"].get<double>(), 10.0);
}

// With no recording, each of these calls is a no-op: nothing is thrown, nothing reaches the store
// and no event is logged.
TEST_F(RecordingSessionTest, StopWhenIdleReturnsNothingAndLogsNothing) {
    EXPECT_EQ(session->stop(CaptureStopReason::requested), std::nullopt);
    session->pause();
    session->resume();
    EXPECT_TRUE(eventLog->events().empty());
    EXPECT_TRUE(plain->calls().empty());
    EXPECT_EQ(session->inputDeviceName(), std::nullopt);
}

TEST_F(RecordingSessionTest, InputDeviceNameIsTheOpenMicrophoneOrTheOneAtStart) {
    session->start(meeting);
    EXPECT_EQ(session->inputDeviceName(), "Built-in Microphone");
    currentMic = "Headset";
    EXPECT_EQ(session->inputDeviceName(), "Headset");
    // With no current device, the session falls back to the name it noted at start, not to the
    // last one seen, which was "Headset".
    currentMic.reset();
    EXPECT_EQ(session->inputDeviceName(), "Built-in Microphone");
    pushTone(Channel::me, 1);
    session->stop(CaptureStopReason::requested);
    // A microphone is available again, yet the name is empty, because an idle session reports
    // none.
    currentMic = "Headset";
    EXPECT_EQ(session->inputDeviceName(), std::nullopt);
}

TEST_F(RecordingSessionTest, RefusalsLeaveNothingBehind) {
    const RuzoviredMeeting unauthorized = meetingOf("m-2");
    try {
        session->start(unauthorized);
        FAIL() << "started without an authorization";
    } catch (const RecordingSession::StartRefusal& refusal) {
        EXPECT_EQ(refusal.kind(), RecordingSession::StartRefusal::Kind::notAuthorized);
    }
    // The authorization is checked before an item is begun, so there is nothing to delete.
    EXPECT_EQ(items->beginCalls(), 0);

    session->start(meeting);
    try {
        session->start(meeting);
        FAIL() << "started twice";
    } catch (const RecordingSession::StartRefusal& refusal) {
        EXPECT_EQ(refusal.kind(), RecordingSession::StartRefusal::Kind::alreadyRunning);
    }
    // The second start is refused before it touches the store, and the recording already running
    // keeps its item and goes on.
    EXPECT_EQ(items->beginCalls(), 1);
    EXPECT_TRUE(items->deleted().empty());
    EXPECT_TRUE(session->isRunning());
}

TEST_F(RecordingSessionTest, AFailingCallAudioSourceDeletesTheBegunItem) {
    // Read by makeEngine at start, so it needs no new session.
    themStartError = std::make_exception_ptr(CaptureError::sourceFailed("tap refused"));
    try {
        session->start(meeting);
        FAIL() << "started without call audio";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.message(), "tap refused");
    }
    // The item is begun before the sources start, which is why a source failure has to delete it
    // again.
    ASSERT_EQ(items->begun().size(), 1U);
    EXPECT_EQ(items->deleted(), std::vector<Uuid>{items->begun()[0].id});
    EXPECT_FALSE(session->isRunning());
    // Comparing the two counts holds whichever source starts first: if the microphone was opened,
    // it was closed again, and if not, both are 0.
    EXPECT_EQ(me->stopCount(), me->startCount());
    EXPECT_TRUE(eventLog->events().empty());

    // The session is idle and can start again.
    themStartError = nullptr;
    session->start(meeting);
    EXPECT_TRUE(session->isRunning());
}

// The engine is already running when the encoders are made, so a failure there has to stop both
// sources as well as remove the item.
TEST_F(RecordingSessionTest, FailingEncodersStopTheEngineAndDeleteTheItem) {
    formats.erase(Channel::them);
    formats[Channel::me].sampleRate = 12345;  // no AAC sampling frequency
    // The delete fails too. The session must still end idle, and the attempted delete is still
    // recorded once.
    items->failDeleteWith(std::make_exception_ptr(std::runtime_error("delete failed")));
    EXPECT_ANY_THROW(session->start(meeting));
    EXPECT_EQ(items->deleted().size(), 1U);
    EXPECT_EQ(me->stopCount(), 1);
    EXPECT_EQ(them->stopCount(), 1);
    EXPECT_FALSE(session->isRunning());
}

TEST_F(RecordingSessionTest, AStoreErrorAtBeginCreatesNothing) {
    items->failBeginWith(std::make_exception_ptr(std::system_error(EACCES, std::generic_category())));
    EXPECT_THROW(session->start(meeting), std::system_error);
    // Only makeEngine sets `me`, so null shows that the start gave up before building the engine.
    EXPECT_EQ(me, nullptr);
    EXPECT_FALSE(session->isRunning());
}

TEST_F(RecordingSessionTest, WatcherFollowsTheRecordingAndReportsToHealth) {
    // Set after SetUp has made the session; this works because makeWatcher reads the member at
    // start.
    watcher = std::make_shared<ManualDeviceWatcher>();
    watcher->failStartWith(std::make_exception_ptr(std::runtime_error("no listener")));
    session->start(meeting);  // a watcher that cannot listen does not stop the recording
    EXPECT_EQ(watcher->startCount(), 1);
    EXPECT_TRUE(watcher->hasObserver());
    pushTone(Channel::me, 1);
    // Goes through the observer that the session installed, which passes the status on to health.
    watcher->emit(CaptureStatus::systemChannelUnavailable(-10));
    EXPECT_TRUE(fireUntil(RecordingHealthState::problem({R::systemChannelUnavailable})));
    session->stop(CaptureStopReason::callEnded);
    // Stopped once even though its start threw, so the session keeps a failed watcher until the
    // end of the recording.
    EXPECT_EQ(watcher->stopCount(), 1);
}

TEST_F(RecordingSessionTest, CallAudioFramesAndTheJoinProviderReachHealth) {
    session->start(meeting);  // joinProvider " zoom ": the far side is expected
    EXPECT_TRUE(scheduler->isRunning());
    // Call audio silent, the microphone loud, at the right pace: the call-audio alarm comes at 60 s.
    pushTone(Channel::me, 1);
    pushTone(Channel::them, 1, 0);
    healthClock->setT(1);
    // Waits until both levels are in before time moves on, as the silence is measured from this
    // evaluation at 1 s.
    ASSERT_TRUE(fireUntil(RecordingHealthState::recording(1, {})));  // the first evaluation
    for (int second = 2; second <= 61; ++second) {
        // Ten chunks of 0.1 s per step keep the call audio at real-time pace, so the alarm is
        // about silence and not about missing frames. The silence seen at 1 s reaches 60 s at 61,
        // the last step of the loop.
        pushTone(Channel::them, 10, 0);
        pushTone(Channel::me, 1);
        healthClock->setT(second);
        scheduler->fire();
    }
    EXPECT_TRUE(runtime->health()->state() == RecordingHealthState::recording(61, {R::systemChannelSilent}));
}

// Level and silence of 16-bit microphone audio over 200 s of health time.
class RecordingSessionLevelTest : public RecordingSessionTest {
  protected:
    // The format is changed before the base SetUp, and the session makes its encoders from it at
    // start. The callbacks go on the runtime that the session also uses, and they collect every
    // snapshot and state for the tests to search.
    void SetUp() override {
        formats[Channel::me] = monoFormat(false);
        RecordingSessionTest::SetUp();
        runtime->setOnLevels([this](const ChannelLevelSnapshot& snapshot) {
            std::lock_guard lock(mutex);
            snapshots.push_back(snapshot);
        });
        runtime->health()->addObserver([this](const RecordingHealthState& state) {
            std::lock_guard lock(mutex);
            states.push_back(state);
        });
    }

    // Ticks at the current time until a tick carries a sample the test waits for: the pumps hand
    // levels to health just after encoding.
    void tickUntil(const std::function<bool(const ChannelLevelSnapshot&)>& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        const auto sampled = [&] {
            // `wanted` runs with the mutex held, so it must not lock it again. The emptiness check
            // comes first because a tick may have delivered no snapshot yet, and back() needs an
            // element.
            std::lock_guard lock(mutex);
            return !snapshots.empty() && wanted(snapshots.back());
        };
        // Ticks before looking, so a snapshot from an earlier step does not satisfy the wait
        // without a new tick.
        do {
            scheduler->fire();
        } while (!sampled() && std::chrono::steady_clock::now() < deadline);
        ASSERT_TRUE(sampled());
    }

    // A bound of 0 accepts any snapshot, since a peak is not negative; the silent tests use that
    // to wait for the first one.
    void tickUntilSampled(float atLeast) {
        tickUntil([atLeast](const ChannelLevelSnapshot& snapshot) { return snapshot.mePeak >= atLeast; });
    }

    void tickUntilThemSampled() {
        tickUntil([](const ChannelLevelSnapshot& snapshot) { return snapshot.themPeak > 0.4F; });
    }

    // Searches all collected states, not just the latest, so an alarm that was raised and then
    // cleared still counts.
    bool micSilentRaised() {
        std::lock_guard lock(mutex);
        return std::any_of(states.begin(), states.end(), [](const RecordingHealthState& state) {
            const auto reasons = state.reasons();
            return std::find(reasons.begin(), reasons.end(), R::micChannelSilent) != reasons.end();
        });
    }

    std::mutex mutex;
    std::vector<ChannelLevelSnapshot> snapshots;
    std::vector<RecordingHealthState> states;
};

TEST_F(RecordingSessionLevelTest, SixteenBitToneAtMinusSixDecibelsReadsAsHalfScale) {
    session->start(meetingOf("m-1"));
    const float amplitude = 0.5012F;  // -6 dBFS
    // Runs well past the 120 s at which silence raises the alarm, so a tone misread as silence
    // would show up in the states.
    for (int second = 0; second <= 200; ++second) {
        healthClock->setT(second);
        pushTone(Channel::me, 1, amplitude);
        tickUntilSampled(0.4F);
    }
    EXPECT_NEAR(snapshots.back().mePeak, 0.5, 0.01);
    EXPECT_FALSE(micSilentRaised());
    session->stop(CaptureStopReason::requested);
}

TEST_F(RecordingSessionLevelTest, SixteenBitDigitalSilenceRaisesTheMicrophoneAlarmAtTwoMinutes) {
    session->start(meetingOf("m-1"));
    pushTone(Channel::me, 1, 0);
    // The silent period starts with this sample at 0. At 119 s it is still one second short of the
    // limit, and the tick at 120 s is the first to reach it.
    tickUntilSampled(0);  // the first evaluated tick, at 0
    for (int second = 1; second <= 119; ++second) {
        healthClock->setT(second);
        pushTone(Channel::me, 1, 0);
        scheduler->fire();
    }
    EXPECT_FALSE(micSilentRaised());
    healthClock->setT(120);
    scheduler->fire();
    EXPECT_TRUE(micSilentRaised());
    EXPECT_EQ(snapshots.back().mePeak, 0);
    session->stop(CaptureStopReason::requested);
}

TEST_F(RecordingSessionLevelTest, AChannelGoesStaleAfterASecondButNotBecauseOfAPause) {
    session->start(meetingOf("m-1"));
    pushTone(Channel::me, 1);
    tickUntilSampled(0.4F);  // the microphone's level is in before the call audio's
    // Only the capture clock moves in this test; the health clock stays at 0. The age of a level
    // is thus measured in capture time: 1.5 - 0 = 1.5 s, more than the one second allowed.
    captureClock->setT(1.5);
    pushTone(Channel::them, 1);
    tickUntilThemSampled();
    EXPECT_EQ(snapshots.back().mePeak, 0);  // its last chunk is 1.5 s old

    pushTone(Channel::me, 1);
    tickUntilSampled(0.4F);
    captureClock->setT(2);
    session->pause();
    // Without taking the pause off, the microphone's level, taken at 1.5, would be 100.75 s old at
    // 102.25. Less the 100 s of pause, 0.75 s remain, which is within the second.
    captureClock->setT(102);
    session->resume();
    captureClock->setT(102.25);
    pushTone(Channel::them, 1);
    tickUntilThemSampled();
    EXPECT_NEAR(snapshots.back().mePeak, 0.5, 0.01);  // 0.75 s of recording since its last chunk
    session->stop(CaptureStopReason::requested);
}

// Write failures, one flush-sized batch per chunk; the call-audio channel always saves.
class RecordingSessionWriteFailureTest : public RecordingSessionTest {
  protected:
    // The encoder choice and the callback are in place before the start, so the first write
    // already goes through both. The pushed call-audio chunk gives that channel a saved batch
    // before any test injects an error.
    void SetUp() override {
        burstEncoders = true;
        RecordingSessionTest::SetUp();
        // The callback may run while the test thread waits, hence the mutex. It notifies after the
        // inner block has released the lock.
        session->setOnWriteFailureStop([this](WriteStopReason reason) {
            {
                std::lock_guard lock(mutex);
                fired.push_back(reason);
            }
            firedChanged.notify_all();
        });
        session->start(meeting);
        pushChunk(Channel::them);
    }

    // One chunk whose append fails with `error` (none: succeeds), waiting until the append returned.
    void pushChunk(Channel channel, std::exception_ptr error = nullptr) {
        const auto stored = channel == Channel::me ? RecordingChannel::me : RecordingChannel::them;
        if (error) {
            // A pump may still be reading an earlier error when the store lets go of it; the test keeps
            // every error until the pumps have ended.
            keptErrors.push_back(error);
            plain->failAppends(error, stored);
        } else {
            // Takes no channel: a successful chunk ends the injected failures for both.
            plain->stopFailingAppends();
        }
        // Read before the push; read afterwards, it might already include this chunk's append, and
        // the wait would then be for one that does not come. Failed appends count too, so the wait
        // works with an error set. Its return does not mean that the session has already dealt
        // with the error, which is why the tests look at the result through firedAfterStop or
        // waitForFired.
        const auto before = progress->appendedCount(stored);
        (channel == Channel::me ? me : them)->push(std::vector<std::uint8_t>(480 * 4, 0), 0);
        ASSERT_TRUE(progress->waitForAppended(stored, before + 1));
    }

    // Stops the recording (joining the pumps) and returns what fired.
    std::vector<WriteStopReason> firedAfterStop() {
        // Lifted first, so a write made during the stop cannot fail and add a reason of its own.
        plain->stopFailingAppends();
        session->stop(CaptureStopReason::requested);
        std::lock_guard lock(mutex);
        return fired;
    }

    std::vector<WriteStopReason> waitForFired() {
        std::unique_lock lock(mutex);
        // The result of the wait is not checked: on a timeout the returned list is empty and the
        // caller's comparison fails.
        firedChanged.wait_for(lock, kPatience, [this] { return !fired.empty(); });
        return fired;
    }

    std::vector<std::exception_ptr> keptErrors;
    // These members are destroyed before the base fixture's session, whose callback uses them.
    // Each test of this class therefore ends with firedAfterStop, so no pump is left to call back.
    std::mutex mutex;
    std::condition_variable firedChanged;
    std::vector<WriteStopReason> fired;
};

TEST_F(RecordingSessionWriteFailureTest, FortyNineOrdinaryFailuresFireNothing) {
    for (int i = 0; i < 49; ++i) {
        pushChunk(Channel::me, ordinaryError());
    }
    EXPECT_TRUE(firedAfterStop().empty());
}

TEST_F(RecordingSessionWriteFailureTest, TheFiftiethFiresOnceAndTheFiftyFirstNothing) {
    // The 50th failure in a row reaches the limit, and the 51st shows that the callback does not
    // fire again for the same recording. The exact comparison with a one-element list checks both.
    for (int i = 0; i < 51; ++i) {
        pushChunk(Channel::me, ordinaryError());
    }
    EXPECT_EQ(firedAfterStop(), std::vector<WriteStopReason>{WriteStopReason::repeatedWriteFailures});
}

TEST_F(RecordingSessionWriteFailureTest, ASuccessStartsTheCountAgain) {
    for (int i = 0; i < 30; ++i) {
        pushChunk(Channel::me, ordinaryError());
    }
    // 30 + 30 = 60 failures would pass the limit of 50; the success between them leaves two runs
    // of 30, each below it.
    pushChunk(Channel::me);
    for (int i = 0; i < 30; ++i) {
        pushChunk(Channel::me, ordinaryError());
    }
    EXPECT_TRUE(firedAfterStop().empty());
}

TEST_F(RecordingSessionWriteFailureTest, CountsArePerChannel) {
    // 60 failures in all and no success between them on either channel, but only 30 on each, so a
    // count shared by the channels would fire here.
    for (int i = 0; i < 30; ++i) {
        pushChunk(Channel::me, ordinaryError());
        pushChunk(Channel::them, ordinaryError());
    }
    EXPECT_TRUE(firedAfterStop().empty());
}

TEST_F(RecordingSessionWriteFailureTest, DiskFullFiresAtOnceAndNothingAfter) {
    pushChunk(Channel::me, diskFullError());
    // Waits until the first reason has arrived before the second error is injected; otherwise the
    // other channel's pump could report first.
    EXPECT_EQ(waitForFired(), std::vector<WriteStopReason>{WriteStopReason::diskFull});
    // This error would fire by itself in a fresh recording. Here it comes on the other channel and
    // with another reason, which shows that one flag covers the whole recording.
    pushChunk(Channel::them, storageGoneError());
    EXPECT_EQ(firedAfterStop(), std::vector<WriteStopReason>{WriteStopReason::diskFull});
    EXPECT_EQ(captureStopReason(WriteStopReason::diskFull), CaptureStopReason::diskFull);
}

TEST_F(RecordingSessionWriteFailureTest, StorageGoneFiresAndEveryStartResetsTheFlag) {
    pushChunk(Channel::me, storageGoneError());
    EXPECT_EQ(firedAfterStop(), std::vector<WriteStopReason>{WriteStopReason::storageUnavailable});
    // The callback set in SetUp stays in place over the restart, and pushChunk now uses the new
    // sources. `fired` is not cleared, so the second recording adds its entry to the first one's.
    session->start(meeting);
    pushChunk(Channel::me, storageGoneError());
    EXPECT_EQ(firedAfterStop(), (std::vector<WriteStopReason>{WriteStopReason::storageUnavailable,
                                                              WriteStopReason::storageUnavailable}));
    EXPECT_EQ(captureStopReason(WriteStopReason::storageUnavailable), CaptureStopReason::storageUnavailable);
    EXPECT_EQ(captureStopReason(WriteStopReason::repeatedWriteFailures), CaptureStopReason::writeFailures);
}

TEST_F(RecordingSessionTest, AFailedFinalFlushStillSavesTheRecording) {
    // Every call-audio append fails from the start, while the microphone's go through. One lost
    // channel is not enough to make the stop fail, so an upload id is still returned.
    plain->failAppends(std::make_exception_ptr(std::runtime_error("them lost")), RecordingChannel::them);
    session->start(meeting);
    pushTone(Channel::me, 50);
    pushTone(Channel::them, 50);
    captureClock->setT(5);
    const auto uploadId = session->stop(CaptureStopReason::requested);
    EXPECT_TRUE(uploadId);
    EXPECT_TRUE(plain->appends(RecordingChannel::them).empty());
    EXPECT_EQ(lines(*eventLog).back(), "captureStopped reason=requested outcome=saved");
}

TEST_F(RecordingSessionTest, AFailedFinalizeIsThrownAfterItIsLogged) {
    plain->failFinalize(std::make_exception_ptr(RecordingStoreError::notFound("gone")));
    session->start(meeting);
    pushTone(Channel::me, 1);
    // The error reaches the caller only after the session has gone idle, logged the outcome and
    // reset health, as the checks below show. A second stop then finds nothing to end.
    EXPECT_THROW(session->stop(CaptureStopReason::diskFull), RecordingStoreError);
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(lines(*eventLog).back(), "captureStopped reason=diskFull outcome=finalizeFailed");
    EXPECT_TRUE(runtime->health()->state() == RecordingHealthState::idle());
    EXPECT_EQ(session->stop(CaptureStopReason::requested), std::nullopt);
}

TEST_F(RecordingSessionTest, APumpStuckInTheStoreDoesNotHoldTheStop) {
    burstEncoders = true;
    drainWait = std::make_shared<ManualSleeper>();  // the drain timeout passes at once
    // drainWait is copied into the session when it is made, so the one from SetUp has to be
    // replaced.
    session = makeSession();
    session->start(meeting);
    pushTone(Channel::them, 1);
    ASSERT_TRUE(progress->waitForAppended(RecordingChannel::them, 1));  // saved before the store hangs
    plain->blockAppends(RecordingChannel::me);
    me->push(std::vector<std::uint8_t>(480 * 4, 0), 0);
    // Makes sure that the pump is inside the store before the stop begins; otherwise the stop
    // might find it idle and the test would prove nothing.
    plain->waitForBlockedAppend();

    // Run on another thread so that a stop that hangs can be timed instead of hanging the test.
    auto stopped =
        std::async(std::launch::async, [this] { return session->stop(CaptureStopReason::requested); });
    const bool returned = stopped.wait_for(kPatience) == std::future_status::ready;
    // Released before the assertion: if that failed and returned, the future from std::async would
    // wait in its destructor for a stop that was still held by the blocked append.
    plain->releaseAppends();
    ASSERT_TRUE(returned) << "stop waited for an append that never ends";
    EXPECT_TRUE(stopped.get());
    EXPECT_TRUE(plain->finalizedDuration());
    EXPECT_EQ(plain->appends(RecordingChannel::them).size(), 1U);
    // The released append comes after finalizing and is refused.
    ASSERT_TRUE(progress->waitForAppended(RecordingChannel::me, 1));
    EXPECT_TRUE(plain->appends(RecordingChannel::me).empty());
    const auto calls = plain->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "appendChannel me"), 1);
    EXPECT_EQ(lines(*eventLog).back(), "captureStopped reason=requested outcome=saved");

    // The given-up pump ends on its own and lets go of the session, the sink and the store.
    session.reset();
    sinkStore.reset();
    EXPECT_TRUE(progress->waitForReleased());
}

}  // namespace
}  // namespace ruzovired
