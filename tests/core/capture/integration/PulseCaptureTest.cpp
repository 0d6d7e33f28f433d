// Capture on a real sound server: the call's audio from the default output's monitor, the
// microphone from the pipe source, and what happens when devices change under a running capture.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../SoundTestSupport.h"
#include "capture/AudioDeviceWatcher.h"
#include "capture/CaptureEngine.h"
#include "capture/MicRecorder.h"
#include "capture/SystemAudioTap.h"
#include "common/Patience.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RecordingEventLog.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using testing::dominantFrequency;
using testing::EngineDrain;
using testing::FifoWriter;
using testing::kPatience;
using testing::peakOf;
using testing::powerAt;
using testing::run;
using testing::samplesOf;

constexpr double kRate = 48000;
const CaptureFormat kFloatMono{kRate, 1, 32, true, true, 4, 1};

std::uint64_t framesOf(const std::vector<AudioChunk>& chunks) {
    return std::accumulate(
        chunks.begin(), chunks.end(), std::uint64_t{0},
        [](std::uint64_t sum, const AudioChunk& chunk) { return sum + chunk.data.size() / 4; });
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The statuses one source has reported. The observers share it, so a status published by a tick
// already running when the test stops listening lands here rather than in a finished fixture.
class StatusRecord {
  public:
    void note(const CaptureStatus& status) {
        {
            std::lock_guard lock(mutex_);
            statuses_.push_back(status);
        }
        changed_.notify_all();
    }
    bool waitUntil(const std::function<bool(const std::vector<CaptureStatus>&)>& holds) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return holds(statuses_); });
    }
    bool waitFor(const std::vector<CaptureStatus>& expected) {
        return waitUntil([&](const auto& statuses) { return statuses == expected; });
    }
    std::vector<CaptureStatus> statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CaptureStatus> statuses_;
};

// Whether the sink plays a stream: the server marks it running while an input is linked and uncorked.
bool sinkIsRunning(const std::string& sink) {
    for (const auto& row : testing::tabRows(run({"pactl", "list", "short", "sinks"}))) {
        if (row.size() > 4 && row[1] == sink && row[4] == "RUNNING") {
            return true;
        }
    }
    return false;
}

class PulseCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server = testing::PulseTestServer::fromEnvironment();
        if (!server) {
            GTEST_SKIP() << "no test sound server: run through scripts/with-pulseaudio";
        }
        serverLock.emplace(*server);
    }

    void TearDown() override {
        if (watcher) {
            watcher->stopListening();
        }
        if (drain) {
            drain->finish();
        }
    }

    void startCapture(MicRecorder::PreferredInputDeviceUID preferred = [] { return std::nullopt; }) {
        mic = MicRecorder::makeSystem({}, std::move(preferred), events);
        tap = SystemAudioTap::makeSystem();
        engine = std::make_shared<CaptureEngine>(mic, tap);
        mic->attach(engine);
        tap->attach(engine);
        mic->observeStatus([record = micStatuses](const CaptureStatus& status) { record->note(status); });
        drain.emplace(engine);
        startedAt = std::chrono::steady_clock::now();
        drain->start();
        tapReadyBy = std::chrono::steady_clock::now();
        watcher = AudioDeviceWatcher::makeSystem(tap, events);
        watcher->observeStatus(
            [record = watcherStatuses](const CaptureStatus& status) { record->note(status); });
        watcher->startListening();
    }

    bool waitForFrames(double meSeconds, double themSeconds) {
        return drain->waitFor(
            [&](const auto& me, const auto& them) {
                return framesOf(me) >= meSeconds * kRate && framesOf(them) >= themSeconds * kRate;
            },
            kPatience);
    }
    int eventCount(LogEvent::DeviceKind kind) {
        const auto all = events->events();
        return static_cast<int>(std::count(all.begin(), all.end(), LogEvent::deviceChanged(kind)));
    }
    double secondsSinceStart() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    }

    std::optional<testing::PulseTestServer> server;
    std::optional<testing::PulseServerLock> serverLock;
    testing::TempDir temp;
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
    std::shared_ptr<MicRecorder> mic;
    std::shared_ptr<SystemAudioTap> tap;
    std::shared_ptr<CaptureEngine> engine;
    std::shared_ptr<AudioDeviceWatcher> watcher;
    std::optional<EngineDrain> drain;
    std::chrono::steady_clock::time_point startedAt;
    // Just after both sources started: the tap's stream was ready by then.
    std::chrono::steady_clock::time_point tapReadyBy;
    std::shared_ptr<StatusRecord> micStatuses = std::make_shared<StatusRecord>();
    std::shared_ptr<StatusRecord> watcherStatuses = std::make_shared<StatusRecord>();
};

TEST_F(PulseCaptureTest, EachToneReachesOnlyItsOwnChannelAtRealTimePace) {
    FifoWriter writer(server->fifo, 1000);
    const auto tone = testing::toneFile(temp.path(), 440, 20);
    startCapture();
    testing::ChildProcess player({"paplay", "--device=call_out", tone.string()});
    ASSERT_TRUE(waitForFrames(10, 10));
    // A saturated machine delivers the last second or so late: wait for both channels to reach
    // the clock as it stood here. A hole in either timeline never closes; a source at a wrong rate
    // shows in the tones' frequencies below and in the bound from above.
    const double heardBy = secondsSinceStart();
    const bool caughtUp = drain->waitFor(
        [&](const auto& me, const auto& them) {
            const double due = (0.95 * heardBy - 0.5) * kRate;
            return framesOf(me) >= due && framesOf(them) >= due;
        },
        kPatience);
    drain->finish();
    const double elapsed = secondsSinceStart();

    EXPECT_TRUE(caughtUp) << "by " << heardBy << " s: me " << framesOf(drain->me()) << ", them "
                          << framesOf(drain->them()) << " frames";
    EXPECT_EQ(mic->captureFormat(), kFloatMono);
    EXPECT_EQ(tap->currentTapFormat(), std::nullopt) << "stopped";
    for (const auto& [name, chunks] : {std::pair{"me", drain->me()}, std::pair{"them", drain->them()}}) {
        EXPECT_LE(static_cast<double>(framesOf(chunks)), 1.05 * elapsed * kRate + 0.5 * kRate) << name;
    }
    const auto them = samplesOf(drain->them());
    const auto me = samplesOf(drain->me());
    EXPECT_GT(peakOf(them), 0.1F);
    EXPECT_NEAR(dominantFrequency(them), 440, 10);
    EXPECT_LT(powerAt(them, 1000), powerAt(them, 440) / 1000);
    EXPECT_GT(peakOf(me), 0.1F);
    EXPECT_NEAR(dominantFrequency(me), 1000, 10);
    EXPECT_LT(powerAt(me, 440), powerAt(me, 1000) / 1000);
    EXPECT_TRUE(watcherStatuses->statuses().empty());
}

// However small the server cuts its blocks, the audio leaves its thread a tenth of a second at a
// time: the pumps wake ten times a second per channel, not once per block. The first chunk heard
// meets the stretch the channel did not hear and the last is what the stop gathered, so either
// may be short; a stream event (a busy machine's overrun) may cut one short now and then, never
// as the rule. The zeros that stand for a stretch the channel did not hear are left out.
TEST_F(PulseCaptureTest, AudioLeavesTheSoundServerThreadInTenthsOfASecond) {
    FifoWriter writer(server->fifo, 1000);
    const auto tone = testing::toneFile(temp.path(), 440, 20);
    startCapture();
    testing::ChildProcess player({"paplay", "--device=call_out", tone.string()});
    ASSERT_TRUE(waitForFrames(3, 3));
    drain->finish();

    for (const auto& [name, chunks] : {std::pair{"me", drain->me()}, std::pair{"them", drain->them()}}) {
        std::vector<std::size_t> heard;
        for (const auto& chunk : chunks) {
            const auto samples = testing::floatsOf(chunk.data);
            const bool zeros = std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0; });
            if (!chunk.isFill && !zeros) {
                heard.push_back(testing::framesIn(chunk));
            }
        }
        ASSERT_FALSE(heard.empty()) << name;
        const auto middle =
            std::span(heard).subspan(1, heard.size() - std::min<std::size_t>(heard.size(), 2));
        const auto shortOnes = static_cast<std::size_t>(
            std::count_if(middle.begin(), middle.end(), [](std::size_t frames) { return frames < 4800U; }));
        std::string sizes;
        for (const auto frames : heard) {
            sizes += std::to_string(frames) + " ";
        }
        EXPECT_LE(shortOnes, std::max<std::size_t>(1, middle.size() / 10))
            << name << ": " << shortOnes << " of " << middle.size() << " chunks under a tenth: " << sizes;
    }
}

// Call audio that already plays when the recording starts is heard as soon as a plain recorder on
// the same monitor hears it. A monitor delivers only what the server renders after a reader joins,
// and a server that rendered ahead (a player just started, or one with seconds of buffer) keeps
// every new reader waiting alike: the channel owes zeros for that stretch and no more. The
// recorder joins after the tap and loses what was still on its way when it stopped, so its start
// reads late, never early.
TEST_F(PulseCaptureTest, CallAudioPlayingBeforeTheStartIsHeardAsSoonAsAPlainRecorderHearsIt) {
    FifoWriter writer(server->fifo, 1000);
    const auto tone = testing::toneFile(temp.path(), 440, 20);
    testing::ChildProcess player({"paplay", "--latency-msec=100", "--device=call_out", tone.string()});
    ASSERT_TRUE(testing::pollUntil([] { return sinkIsRunning("call_out"); }));
    startCapture();
    const auto recording = temp.path() / "monitor.raw";
    const auto recorderLaunched = std::chrono::steady_clock::now();
    std::optional<testing::ChildProcess> recorder(
        std::in_place,
        std::vector<std::string>{"parecord", "--raw", "--latency-msec=100", "--device=call_out.monitor",
                                 "--format=float32le", "--rate=48000", "--channels=1", recording.string()});
    ASSERT_TRUE(waitForFrames(0, 4));
    recorder.reset();
    // Once it has exited: everything it heard is in its file.
    const auto recorderStopped = std::chrono::steady_clock::now();
    drain->finish();

    const auto them = samplesOf(drain->them());
    const auto firstHeard = std::find_if(them.begin(), them.end(), [](float sample) { return sample != 0; });
    const double ourZeros = static_cast<double>(firstHeard - them.begin()) / kRate;
    const double ourStartBeforeRecorder =
        std::chrono::duration<double>(recorderLaunched - tapReadyBy).count();
    const double oursBegan = ourZeros - ourStartBeforeRecorder;
    const double recorderHeard = static_cast<double>(std::filesystem::file_size(recording)) / 4 / kRate;
    const double recorderBegan =
        std::chrono::duration<double>(recorderStopped - recorderLaunched).count() - recorderHeard;
    EXPECT_LT(oursBegan, recorderBegan + 0.3) << "the call channel began with " << ourZeros
                                              << " s of zeros; seconds after the recorder's launch: ours "
                                              << oursBegan << ", the recorder's " << recorderBegan;
    EXPECT_GT(recorderHeard, 1.0) << "the recorder heard the monitor";
    EXPECT_GT(peakOf(them), 0.1F);
    EXPECT_NEAR(dominantFrequency(them), 440, 10);
}

TEST_F(PulseCaptureTest, TapFormatIsFloatMono48k) {
    FifoWriter writer(server->fifo, 0);
    startCapture();
    EXPECT_EQ(tap->tapFormat(), kFloatMono);
    EXPECT_EQ(mic->captureFormat(), kFloatMono);
    EXPECT_EQ(tap->status(), CaptureStatus::running());
    EXPECT_EQ(mic->lastStatus(), CaptureStatus::running());
    EXPECT_TRUE(tap->aggregateDeviceID().has_value());
}

TEST_F(PulseCaptureTest, NewDefaultOutputIsRetappedOnce) {
    FifoWriter writer(server->fifo, 0);
    const auto tone = testing::toneFile(temp.path(), 440, 20);
    startCapture();
    ASSERT_TRUE(waitForFrames(1, 1));
    const std::string module =
        trimmed(run({"pactl", "load-module", "module-null-sink", "sink_name=call_alt"}));
    run({"pactl", "set-default-sink", "call_alt"});
    const bool retapped =
        watcherStatuses->waitFor({CaptureStatus::retappingOutputDevice(), CaptureStatus::running()});
    const auto themBeforeTone = drain->them().size();
    std::optional<testing::ChildProcess> player;
    if (retapped) {
        player.emplace(std::vector<std::string>{"paplay", "--device=call_alt", tone.string()});
        drain->waitFor([&](const auto&, const auto& them) { return them.size() >= themBeforeTone + 40; },
                       kPatience);
    }
    // The re-tap's silence is in the channel as zeros: no hole in its timeline, so the channel
    // catches up with the clock, however late a saturated machine delivers its last chunks.
    const double heardBy = secondsSinceStart();
    const bool caughtUp = drain->waitFor(
        [&](const auto&, const auto& them) { return framesOf(them) >= (0.99 * heardBy - 0.4) * kRate; },
        kPatience);
    drain->finish();
    const double elapsed = secondsSinceStart();
    // Read before the default output goes back, which the watcher would see as a second change.
    const auto rebuilds = watcher->rebuildCount();
    const auto lastUID = watcher->lastUID();
    const auto outputEvents = eventCount(LogEvent::DeviceKind::output);
    player.reset();
    run({"pactl", "set-default-sink", "call_out"});
    run({"pactl", "unload-module", module});

    ASSERT_TRUE(retapped) << "statuses: " << watcherStatuses->statuses().size();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(lastUID, "call_alt");
    EXPECT_EQ(outputEvents, 1);
    EXPECT_NE(LogEvent::deviceChanged(LogEvent::DeviceKind::output)
                  .line(std::chrono::system_clock::now())
                  .find("deviceChanged kind=output"),
              std::string::npos);
    const auto them = drain->them();
    const std::vector<AudioChunk> afterRetap(them.begin() + static_cast<std::ptrdiff_t>(themBeforeTone),
                                             them.end());
    EXPECT_NEAR(dominantFrequency(samplesOf(afterRetap)), 440, 10);
    EXPECT_GT(peakOf(samplesOf(afterRetap)), 0.1F);
    EXPECT_TRUE(caughtUp) << framesOf(them) << " frames after " << heardBy << " s";
    EXPECT_LE(static_cast<double>(framesOf(them)), (1.01 * elapsed + 0.4) * kRate) << "more than the clock";
    EXPECT_EQ(tap->failedBridgeBuffers(), 0U);
}

TEST_F(PulseCaptureTest, MicrophoneThatGoesAwayIsFilledAndNeverReplacedByAMonitor) {
    FifoWriter writer(server->fifo, 1000);
    const auto tone = testing::toneFile(temp.path(), 440, 30);
    testing::ChildProcess player({"paplay", "--device=call_out", tone.string()});
    startCapture();
    ASSERT_TRUE(waitForFrames(1, 1));

    std::string module;
    for (const auto& row : testing::tabRows(run({"pactl", "list", "short", "modules"}))) {
        if (row.size() > 1 && row[1] == "module-pipe-source") {
            module = row[0];
        }
    }
    ASSERT_FALSE(module.empty());
    run({"pactl", "unload-module", module});
    const bool unavailable =
        micStatuses->waitFor({CaptureStatus::running(), CaptureStatus::reattachingMicrophone(),
                              CaptureStatus::microphoneUnavailable()});
    const int inputEventsWhileAway = eventCount(LogEvent::DeviceKind::input);
    const auto filledBefore = mic->silenceFramesFilled();
    drain->waitFor(
        [&](const auto&, const auto&) { return mic->silenceFramesFilled() >= filledBefore + kRate; },
        kPatience);

    run({"pactl", "load-module", "module-pipe-source", "source_name=mic", "file=" + server->fifo.string(),
         "format=s16le", "rate=48000", "channels=1"});
    run({"pactl", "set-default-source", "mic"});
    const bool back = micStatuses->waitUntil([](const auto& statuses) {
        return !statuses.empty() && statuses.back() == CaptureStatus::running();
    });
    const auto meBeforeTone = drain->me().size();
    drain->waitFor([&](const auto& me, const auto&) { return me.size() >= meBeforeTone + 20; }, kPatience);
    drain->finish();

    ASSERT_TRUE(unavailable);
    EXPECT_EQ(inputEventsWhileAway, 1);
    EXPECT_TRUE(back);
    const auto me = drain->me();
    std::uint64_t frames = 0;
    std::uint64_t fill = 0;
    for (const auto& chunk : me) {
        frames += chunk.data.size() / 4;
        fill += chunk.isFill ? chunk.data.size() / 4 : 0;
        ASSERT_EQ(chunk.sampleTime, frames) << "sample time jumped";
    }
    EXPECT_GE(fill, static_cast<std::uint64_t>(kRate));
    const auto heard = samplesOf(me);
    EXPECT_LT(powerAt(heard, 440), powerAt(heard, 1000) / 1000) << "the call's output reached the microphone";
    const std::vector<AudioChunk> afterReturn(me.begin() + static_cast<std::ptrdiff_t>(meBeforeTone),
                                              me.end());
    EXPECT_NEAR(dominantFrequency(samplesOf(afterReturn)), 1000, 10);
}

}  // namespace
}  // namespace ruzovired
