/*
 * Drives a MicRecorder through fakes, with no sound server and no real time. A test sets the
 * clock, then fires a tick, a configuration change or a default-input change, or pushes a buffer
 * into the fake input. Results are read from the recorder's counters, the reported statuses, the
 * event log, or the chunks that come out of the engine. Changes are only noted when they happen;
 * the re-attach and the silence that covers the gap are carried out by later ticks.
 */
#include "capture/MicRecorder.h"

#include <gtest/gtest.h>
#include <pulse/def.h>

#include <atomic>
#include <numeric>
#include <thread>

#include "SoundTestSupport.h"
#include "capture/CaptureCoreError.h"
#include "capture/CaptureEngine.h"
#include "capture/doubles/FakeChangeListener.h"
#include "capture/doubles/FakeInputDevices.h"
#include "capture/doubles/FakeMicInput.h"
#include "capture/doubles/ManualCaptureSource.h"
#include "capture/doubles/ScriptedMicFormatConverter.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RecordingEventLog.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using testing::EngineDrain;
using testing::floatMono;
using testing::framesIn;
using testing::LogCapture;
using testing::pcmBuffer;

const InputDevice kBuiltIn{11, "builtin-mic", "Built-in Microphone", true, false};
const InputDevice kHeadset{12, "usb-headset", "USB Headset", false, false};

// Wires one recorder to fakes that the tests keep hold of. The recorder is built but not started,
// so a test can still change the format, the devices or the preference before the first start.
class MicRecorderTest : public ::testing::Test {
  protected:
    MicRecorderTest() {
        MicRecorder::Collaborators parts{
            input,
            changes,
            clock,
            ticker,
            [this](const PcmFormat& from, const PcmFormat& to) -> std::unique_ptr<MicFormatConverting> {
                // Counts each request for a converter, including those answered with null. Null
                // stands for a pair of formats that cannot be converted at all, while
                // conversionFails makes an existing converter fail and is read again for each
                // buffer.
                ++convertersMade;
                if (!convertible) {
                    return nullptr;
                }
                return std::make_unique<ScriptedMicFormatConverter>(
                    from, to, [this](const PcmBuffer&) { return conversionFails.load(); });
            },
            [this] {
                // Takes the same lock as setPreferred, so a test may change the preference while
                // the recorder is running.
                std::lock_guard lock(mutex);
                return preferred;
            },
            devices,
            defaultInput,
            events,
        };
        // Recorder and engine refer to each other. The recorder is therefore built with an empty
        // weak pointer, handed to the engine as its microphone source, and attached once the
        // engine exists.
        recorder = std::make_shared<MicRecorder>(std::weak_ptr<CaptureEngine>{}, std::move(parts));
        recorder->observeStatus([this](const CaptureStatus& status) {
            std::lock_guard lock(mutex);
            statuses.push_back(status);
        });
        engine = std::make_shared<CaptureEngine>(recorder, them);
        recorder->attach(engine);
    }

    void setPreferred(std::optional<std::string> uid) {
        std::lock_guard lock(mutex);
        preferred = std::move(uid);
    }
    std::vector<CaptureStatus> reported() {
        std::lock_guard lock(mutex);
        return statuses;
    }
    // The clock has to move before the tick fires, because the tick works out elapsed time and due
    // work from the clock.
    void tickAt(double t) {
        clock->setT(t);
        ticker->fire();
    }
    // As with a tick, the time is set first: the quiet period is measured from the moment of the
    // change.
    void changeAt(double t) {
        clock->setT(t);
        changes->fire();
    }
    // Adds up just the silence the recorder inserted. The 64-bit start value matters, since
    // accumulate keeps its running sum in that type.
    static std::uint64_t fillFrames(const std::vector<AudioChunk>& chunks) {
        return std::accumulate(
            chunks.begin(), chunks.end(), std::uint64_t{0},
            [](std::uint64_t sum, const AudioChunk& c) { return sum + (c.isFill ? framesIn(c) : 0); });
    }

    std::shared_ptr<FakeMicInput> input = std::make_shared<FakeMicInput>(floatMono());
    std::shared_ptr<FakeMicConfigurationChangeListener> changes =
        std::make_shared<FakeMicConfigurationChangeListener>();
    std::shared_ptr<ManualCaptureClock> clock = std::make_shared<ManualCaptureClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> ticker = std::make_shared<ManualHealthTickScheduler>();
    std::shared_ptr<FakeInputDevices> devices =
        std::make_shared<FakeInputDevices>(std::vector{kBuiltIn, kHeadset});
    std::shared_ptr<FakeDefaultInputListener> defaultInput = std::make_shared<FakeDefaultInputListener>();
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
    std::shared_ptr<ManualCaptureSource> them =
        std::make_shared<ManualCaptureSource>(AudioChunk::Channel::them);
    std::shared_ptr<MicRecorder> recorder;
    std::shared_ptr<CaptureEngine> engine;
    std::mutex mutex;
    std::optional<std::string> preferred;
    std::vector<CaptureStatus> statuses;
    bool convertible = true;
    std::atomic<bool> conversionFails = false;
    int convertersMade = 0;
};

// One row of the start-up choice: the preference and connected devices go in, and the device
// selected, the tap format, the device reported as opened and the log lines come out.
struct SelectionCase {
    const char* name;
    std::optional<std::string> preferred;
    std::vector<InputDevice> devices;
    bool selectionFails;
    std::vector<std::uint32_t> selected;  // ids handed to the input
    // False when a device was selected explicitly, as the tap is then installed without a format.
    // When the input stays on the system default, the tap is given one.
    bool tapGetsFormat;
    std::optional<std::string> openedUID;
    std::vector<std::string> logLines;
};

class MicRecorderSelection : public MicRecorderTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(MicRecorderSelection, ChoosesTheInputAtStart) {
    const auto& c = GetParam();
    LogCapture log;
    setPreferred(c.preferred);
    devices->setDevices(c.devices);
    // The attempt is still recorded by the fake, so the failing row expects id 12 among the
    // selected devices although the default ends up in use.
    if (c.selectionFails) {
        input->failSetInputDeviceWith(std::make_exception_ptr(
            CaptureCoreError::soundServer("select input device 12", PA_ERR_NOENTITY)));
    }
    recorder->start();

    EXPECT_EQ(input->selectedDevices(), c.selected);
    // Must hold before the first element is read; it also shows that one start installs exactly
    // one tap.
    ASSERT_EQ(input->tapFormats().size(), 1U);
    EXPECT_EQ(input->tapFormats()[0].has_value(), c.tapGetsFormat);
    const auto opened = recorder->openedInputDevice();
    EXPECT_EQ(opened ? std::optional<std::string>(opened->uid) : std::nullopt, c.openedUID);
    EXPECT_EQ(log.messages(), c.logLines);
    recorder->stop();
}

// A missing or unselectable preference does not stop the start: the recorder falls back to the
// default and logs why. Having no preference is not a fault and logs nothing, even when no default
// device exists. In the failure line the device's name is masked and its uid is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MicRecorderSelection,
    ::testing::Values(
        SelectionCase{
            "PreferredConnected", "usb-headset", {kBuiltIn, kHeadset}, false, {12}, false, "usb-headset", {}},
        SelectionCase{"NoPreferenceSelectsTheDefaultExplicitly",
                      std::nullopt,
                      {kBuiltIn, kHeadset},
                      false,
                      {11},
                      false,
                      "builtin-mic",
                      {}},
        SelectionCase{"PreferredMissingLeavesTheSystemDefault",
                      "gone-mic",
                      {kBuiltIn, kHeadset},
                      false,
                      {},
                      true,
                      "builtin-mic",
                      {"mic: chosen input gone-mic is not connected, using the default"}},
        SelectionCase{"NoDefaultAndNothingSelectedIsSilent",
                      std::nullopt,
                      {kHeadset},
                      false,
                      {},
                      true,
                      std::nullopt,
                      {}},
        SelectionCase{
            "PreferredThatCannotBeSelected",
            "usb-headset",
            {kBuiltIn, kHeadset},
            true,
            {12},
            true,
            "builtin-mic",
            {"mic: could not select <private> (usb-headset), using the default: select input device 12 "
             "failed: No such entity (5)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection outlives stop, so the second start finds device 11 already chosen and does not
// select it again. Nothing is selected during that start, hence its tap is given a format where
// the first one was not.
TEST_F(MicRecorderTest, KeepsAnExplicitDefaultWithoutSelectingItAgain) {
    recorder->start();
    recorder->stop();
    recorder->start();
    EXPECT_EQ(input->selectedDevices(), std::vector<std::uint32_t>{11});
    ASSERT_EQ(input->tapFormats().size(), 2U);
    EXPECT_FALSE(input->tapFormats()[0].has_value());
    EXPECT_EQ(input->tapFormats()[1], floatMono());
    recorder->stop();
}

TEST_F(MicRecorderTest, StartWithoutUsableFormatThrowsAndChangesNothing) {
    // Zeros in the format are what the recorder sees when there is no usable input. Start must
    // throw before it touches the status, the ticker or the observer.
    input->setFormat(PcmFormat{PcmFormat::SampleFormat::float32, 0, 0});
    try {
        recorder->start();
        FAIL() << "start succeeded";
    } catch (const CaptureCoreError& error) {
        EXPECT_EQ(error.description(),
                  "missing: usable mic input format (mic permission denied or no device?)");
    }
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::idle());
    EXPECT_FALSE(recorder->captureFormat().has_value());
    EXPECT_FALSE(ticker->isRunning());
    EXPECT_TRUE(reported().empty());
}

// A successful start reports running once, fixes the channel format, starts the ticker and
// registers both change handlers. The format is that of the input at start: 48,000 Hz, mono,
// 32-bit float.
TEST_F(MicRecorderTest, StartReportsRunningAndTheChannelFormat) {
    recorder->start();
    EXPECT_EQ(reported(), std::vector{CaptureStatus::running()});
    EXPECT_EQ(recorder->captureFormat(), (CaptureFormat{48000, 1, 32, true, true, 4, 1}));
    EXPECT_TRUE(ticker->isRunning());
    EXPECT_DOUBLE_EQ(ticker->interval(), MicRecorder::tickSeconds);
    EXPECT_TRUE(changes->hasHandler());
    EXPECT_TRUE(defaultInput->hasHandler());
    recorder->stop();
}

TEST_F(MicRecorderTest, ChangesInsideTheQuietPeriodGiveOneReportOneEventOneReattach) {
    recorder->start();
    // Each change restarts the quiet period, so the last one, at 0.4, counts. At 0.75 only 0.35 s
    // have passed and nothing happens; at 1.0 it is 0.6 s and the single re-attach runs.
    changeAt(0.0);
    changeAt(0.2);
    changeAt(0.4);
    for (double t : {0.25, 0.5, 0.75}) {
        tickAt(t);
        EXPECT_EQ(recorder->reattachCount(), 0) << "at " << t;
    }
    tickAt(1.0);

    EXPECT_EQ(recorder->reattachCount(), 1);
    // Three changes give one reattaching status, because the later two arrive while the recorder
    // is already waiting.
    EXPECT_EQ(reported(), (std::vector{CaptureStatus::running(), CaptureStatus::reattachingMicrophone(),
                                       CaptureStatus::running()}));
    EXPECT_EQ(events->events(), std::vector{LogEvent::deviceChanged(LogEvent::DeviceKind::input)});
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::running());
    recorder->stop();
}

TEST_F(MicRecorderTest, TheAudioTheInputGatheredReachesTheChannelWhenTheEngineStops) {
    EngineDrain drain(engine);
    drain.start();
    input->push(pcmBuffer(floatMono(), 4800));
    // Gathered audio is held inside the input and not delivered yet. It must come out during the
    // stop, or the last moments of a recording would be lost.
    input->gather(pcmBuffer(floatMono(), 960, 0.5F));
    drain.finish();

    const auto chunks = drain.me();
    ASSERT_EQ(chunks.size(), 2U);
    EXPECT_EQ(framesIn(chunks[1]), 960U);
    // The sample time marks the end of a chunk, not its start: 4800 + 960 = 5760.
    EXPECT_EQ(chunks[1].sampleTime, 5760U);
    EXPECT_FALSE(chunks[1].isFill);
    EXPECT_EQ(recorder->framesCaptured(), 5760U);
}

TEST_F(MicRecorderTest, OutageIsFilledWithoutAHoleInSampleTime) {
    EngineDrain drain(engine);
    drain.start();
    input->push(pcmBuffer(floatMono(), 4800));
    changeAt(0.0);
    // The re-attach is due at 0.5, but the outage lasts until audio really arrives, so the later
    // ticks keep adding silence: 1.25 s × 48,000 = 60,000 frames.
    for (double t : {0.25, 0.5, 0.75, 1.0, 1.25}) {
        tickAt(t);
    }
    EXPECT_EQ(recorder->silenceFramesFilled(), 60000U);
    // 0.25 s of audio arriving at 1.5625 began at 1.3125, when the outage ended.
    clock->setT(1.5625);
    // The buffer's start is its arrival time less its length. Silence is topped up to that point
    // before the audio is passed on, here by 0.0625 s or 3,000 frames, from 60,000 to 63,000.
    input->push(pcmBuffer(floatMono(), 12000));
    drain.finish();

    const auto chunks = drain.me();
    EXPECT_EQ(fillFrames(chunks), 63000U);  // floor(48000 × 1.3125)
    // Each chunk must end exactly where the running total does; a gap or an overlap between
    // silence and audio would break the equality at that chunk.
    std::uint64_t expected = 0;
    for (const auto& chunk : chunks) {
        expected += framesIn(chunk);
        EXPECT_EQ(chunk.sampleTime, expected);
    }
    EXPECT_EQ(expected, 4800U + 63000U + 12000U);
    EXPECT_FALSE(chunks.back().isFill);
    // Inserted silence is counted apart from captured audio: 4,800 + 12,000 = 16,800.
    EXPECT_EQ(recorder->framesCaptured(), 16800U);
}

TEST_F(MicRecorderTest, ConvertsAFollowingDeviceBackToTheFirstFormat) {
    EngineDrain drain(engine);
    drain.start();
    // The channel keeps the format it started with. A device with another rate is converted to it,
    // so 4,410 frames at 44,100 Hz come out as 4,800 frames of four bytes each.
    input->setFormat(floatMono(44100));
    changeAt(0.0);
    tickAt(0.5);
    ASSERT_EQ(recorder->lastStatus(), CaptureStatus::running());
    clock->setT(0.6);
    input->push(pcmBuffer(floatMono(44100), 4410));
    drain.finish();

    const auto chunks = drain.me();
    ASSERT_FALSE(chunks.empty());
    EXPECT_FALSE(chunks.back().isFill);
    EXPECT_EQ(chunks.back().data.size(), 4800U * 4);  // 0.1 s at the first format's 48,000 Hz
    // While the input has the first format no converter is needed, so the one made is for the
    // 44,100 Hz device.
    EXPECT_EQ(convertersMade, 1);
}

TEST_F(MicRecorderTest, UnconvertibleBufferReportsUnavailableOnTheNextTickAndReattaches) {
    recorder->start();
    convertible = false;
    clock->setT(0.1);
    // The buffer's format differs from the recording's, and the converter factory now returns
    // null. The status changes at once, but the observer is called from the next tick, not from
    // the thread that delivers audio.
    input->push(pcmBuffer(floatMono(16000), 1600));
    EXPECT_EQ(reported(), std::vector{CaptureStatus::running()}) << "never reported on the audio thread";
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::microphoneUnavailable());

    tickAt(0.25);
    EXPECT_EQ(reported(), (std::vector{CaptureStatus::running(), CaptureStatus::microphoneUnavailable()}));
    EXPECT_EQ(recorder->reattachCount(), 0);
    // The failure at 0.1 starts a quiet period as a change does: 0.15 s have passed at 0.25 and
    // 0.5 s at 0.6. The input itself still offers the first format, so the re-attach succeeds
    // without a converter.
    tickAt(0.6);
    EXPECT_EQ(recorder->reattachCount(), 1);
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::running());
    recorder->stop();
}

// The resampler's failure reaches the log as the sound server's do: the library call and the
// library's own text for its code, once for the outage it starts.
TEST_F(MicRecorderTest, AFailedConversionIsLoggedOnceWithTheLibraryCallAndItsOwnText) {
    recorder->start();
    conversionFails = true;
    clock->setT(0.1);
    // Created after start, so that it holds just what the two failing buffers cause. The second
    // buffer falls into the outage the first one began and adds no line.
    LogCapture log;
    input->push(pcmBuffer(floatMono(16000), 1600));
    input->push(pcmBuffer(floatMono(16000), 1600));

    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::microphoneUnavailable());
    EXPECT_EQ(log.messagesIn("mic"),
              std::vector<std::string>{
                  "mic: the input's buffers could not be converted to the recording's format, the microphone "
                  "is unavailable until it re-attaches: swr_convert failed: Invalid argument (-22)"});
    recorder->stop();
}

TEST_F(MicRecorderTest, ReattachWithoutUsableInputStaysUnavailableAndKeepsFilling) {
    recorder->start();
    input->setFormat(PcmFormat{});
    changeAt(0.0);
    tickAt(0.5);
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::microphoneUnavailable());
    const auto filled = recorder->silenceFramesFilled();
    // Silence goes on while the microphone is unavailable: from 0.5 to 2.0 is 1.5 s, or 72,000
    // frames at 48,000 Hz.
    tickAt(2.0);
    EXPECT_EQ(recorder->silenceFramesFilled(), filled + 72000U);
    EXPECT_EQ(recorder->reattachCount(), 0) << "no re-attach is scheduled by itself";

    input->setFormat(floatMono());
    // Another change is what brings the microphone back; it opens a new quiet period that ends at
    // the tick at 3.5.
    changeAt(3.0);
    tickAt(3.5);
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::running());
    EXPECT_EQ(reported(), (std::vector{CaptureStatus::running(), CaptureStatus::reattachingMicrophone(),
                                       CaptureStatus::microphoneUnavailable(),
                                       CaptureStatus::reattachingMicrophone(), CaptureStatus::running()}));
    recorder->stop();
}

TEST_F(MicRecorderTest, InputThatFailsToRestartMakesTheMicrophoneUnavailable) {
    recorder->start();
    // Set after the first start, so only the restart fails. The error must end as a status, since
    // the tick that runs the re-attach has no caller to handle it.
    input->failStartWith(
        std::make_exception_ptr(CaptureCoreError::soundServer("pa_stream_connect_record", PA_ERR_NOENTITY)));
    changeAt(0.0);
    tickAt(0.5);
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::microphoneUnavailable());
    recorder->stop();
}

TEST_F(MicRecorderTest, DefaultInputChangeMattersOnlyWithoutAChosenDevice) {
    setPreferred("usb-headset");
    recorder->start();
    defaultInput->fire();
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::running());

    // The preference is read again when the default changes, so clearing it takes effect without a
    // restart and the same notification now leads to a re-attach.
    setPreferred(std::nullopt);
    defaultInput->fire();
    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::reattachingMicrophone());
    recorder->stop();
}

TEST_F(MicRecorderTest, StopKeepsTheStatusAndSilencesEverything) {
    recorder->start();
    // Leaves a re-attach pending, so that stop is tested in the middle of an outage. The status
    // stays as it was, while the ticker, both handlers, the tap and the input are all taken down.
    changeAt(0.0);
    recorder->stop();

    EXPECT_EQ(recorder->lastStatus(), CaptureStatus::reattachingMicrophone());
    EXPECT_FALSE(ticker->isRunning());
    EXPECT_FALSE(changes->hasHandler());
    EXPECT_FALSE(defaultInput->hasHandler());
    EXPECT_FALSE(input->isRunning());
    EXPECT_FALSE(input->hasTap());
    const auto before = reported();
    // With the handler gone, a late change must not reach the observer.
    changes->fire();
    EXPECT_EQ(reported(), before);
}

TEST_F(MicRecorderTest, WithoutAParentEngineCountersStillAdvance) {
    // The engine pointer is empty, and the converter factory, the preference lookup and the event
    // log are null, so each of them has to be optional. The fixture's own recorder is never
    // started here, which leaves the shared fakes to this one.
    auto orphan = std::make_shared<MicRecorder>(std::weak_ptr<CaptureEngine>{}, MicRecorder::Collaborators{
                                                                                    input,
                                                                                    changes,
                                                                                    clock,
                                                                                    ticker,
                                                                                    nullptr,
                                                                                    nullptr,
                                                                                    devices,
                                                                                    defaultInput,
                                                                                    nullptr,
                                                                                });
    orphan->start();
    input->push(pcmBuffer(floatMono(), 480, -0.75F));
    changes->fire();
    // 0.25 s of outage at 48,000 Hz gives 12,000 frames of silence, counted even though no engine
    // takes them. The peak is a magnitude, so samples of -0.75 read as 0.75.
    tickAt(0.25);
    EXPECT_EQ(orphan->framesCaptured(), 480U);
    EXPECT_EQ(orphan->silenceFramesFilled(), 12000U);
    EXPECT_FLOAT_EQ(orphan->peak(), 0.75F);
    orphan->stop();
}

TEST_F(MicRecorderTest, StopDuringAReattachNeverOverlapsCallsIntoTheInput) {
    recorder->start();
    std::thread stopper;
    // Installed after the first start, so it runs inside the restart made by the re-attach. Stop
    // is then called from a second thread while the input is still starting, and the fake records
    // whether two calls overlapped.
    input->onStart([&] {
        // Only the first call may create the thread, because assigning to a std::thread that is
        // still joinable ends the program.
        if (!stopper.joinable()) {
            stopper = std::thread([this] { recorder->stop(); });
        }
    });
    changeAt(0.0);
    tickAt(0.5);
    // The join comes before the checks, so they see the state after both the re-attach and the
    // stop have finished. Whichever came last, the input must be stopped and without a tap.
    stopper.join();

    EXPECT_FALSE(input->overlapped());
    EXPECT_FALSE(input->isRunning());
    EXPECT_FALSE(input->hasTap());
}

}  // namespace
}  // namespace ruzovired
