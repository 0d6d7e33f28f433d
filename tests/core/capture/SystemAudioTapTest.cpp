/*
 * Drives the system-audio channel against a fake device and a hand-set clock, so outages, late
 * audio and rate changes can be given exact lengths in frames. Tests of the start, the rebuild
 * steps and the status call the tap directly. Tests of the delivered audio start it through the
 * engine, push buffers into the device, call finish on the drain and only then read the chunks.
 * The fixture's retap replays a whole rebuild, with the clock moved between its stop and its
 * restart. Time without audio comes out as zero frames in the format latched at the start, and a
 * buffer that can't be converted as a lost-byte count on the next chunk.
 */
#include "capture/SystemAudioTap.h"

#include <gtest/gtest.h>

#include "SoundTestSupport.h"
#include "capture/CaptureCoreError.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureError.h"
#include "capture/StartedTapLatch.h"
#include "capture/doubles/FakeTapDevice.h"
#include "capture/doubles/ManualCaptureSource.h"
#include "capture/doubles/ScriptedMicFormatConverter.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {
namespace {

using Call = FakeTapDevice::Call;
using testing::EngineDrain;
using testing::floatMono;
using testing::framesIn;
using testing::LogCapture;
using testing::pcmBuffer;

// Compared with the log by exact text, so a change of wording in the tap must be repeated here.
constexpr const char* kOwnSoundsLine =
    "system-tap: could not resolve this process's audio object — Orvik's own sounds will be captured";

// The steps in the order allCases yields them. retap depends on that being the order of a real
// rebuild, with the stop before audioDeviceStart.
constexpr auto kAllSteps = allCases<TapRebuildStep>();

// Owns one tap wired to one engine. The members from convertible down are switches and counters
// that a test may change at any time, because the converter factory reads them through this when
// it is called.
class SystemAudioTapTest : public ::testing::Test {
  protected:
    // The tap and the engine refer to each other, so the tap is built with an empty weak pointer
    // and attached once the engine exists. The raw device pointer has to be taken before ownership
    // moves into the tap.
    SystemAudioTapTest() {
        auto owned = std::make_unique<FakeTapDevice>(floatMono());
        device = owned.get();
        tap = std::make_shared<SystemAudioTap>(
            std::weak_ptr<CaptureEngine>{}, clock, std::move(owned),
            [this](const PcmFormat& from, const PcmFormat& to) -> std::unique_ptr<MicFormatConverting> {
                ++convertersMade;
                // A null converter stands for a format pair that can't be bridged.
                if (!convertible) {
                    return nullptr;
                }
                return std::make_unique<ScriptedMicFormatConverter>(
                    from, to,
                    [this](const PcmBuffer& buffer) { return buffer.frameLength == failingFrames; });
            },
            latch);
        engine = std::make_shared<CaptureEngine>(me, tap);
        tap->attach(engine);
    }

    // Runs a full rebuild whose outage lasts startAt - stopAt: every step before audioDeviceStart
    // sees stopAt, and the clock jumps just before that one. With 10.0 and 12.5 the gap is 2.5 s.
    // An error from a step leaves the loop, so later steps don't run and the clock stays at
    // stopAt.
    void retap(double stopAt, double startAt) {
        clock->setT(stopAt);
        for (TapRebuildStep step : kAllSteps) {
            if (step == TapRebuildStep::audioDeviceStart) {
                clock->setT(startAt);
            }
            tap->perform(step);
        }
    }

    std::shared_ptr<ManualCaptureClock> clock = std::make_shared<ManualCaptureClock>(0);
    StartedTapLatch latch;
    // Not owned: the device belongs to the tap, so this pointer must not be used once the tap is
    // gone.
    FakeTapDevice* device = nullptr;
    std::shared_ptr<SystemAudioTap> tap;
    std::shared_ptr<ManualCaptureSource> me = std::make_shared<ManualCaptureSource>(AudioChunk::Channel::me);
    std::shared_ptr<CaptureEngine> engine;
    bool convertible = true;
    int convertersMade = 0;
    std::uint32_t failingFrames = 0;
};

TEST_F(SystemAudioTapTest, StartBuildsTheCaptureInOrderAndSetsTheLatch) {
    LogCapture log;
    tap->start();

    // The order matters: the delivered rate can only be asked of an existing stream, and the
    // reader has to be in place before the stream starts, or the first audio would have nowhere to
    // go.
    EXPECT_EQ(device->calls(), (std::vector{Call::resolveMonitor, Call::tapFormat, Call::createStream,
                                            Call::deliveredSampleRate, Call::setReader, Call::startStream}));
    EXPECT_EQ(device->streamMonitor(), (TapDevice::Monitor{"speakers", "speakers.monitor"}));
    EXPECT_EQ(tap->status(), CaptureStatus::running());
    EXPECT_EQ(tap->tapFormat(), (CaptureFormat{48000, 1, 32, true, true, 4, 1}));
    EXPECT_EQ(tap->currentTapFormat(), tap->tapFormat());
    EXPECT_TRUE(tap->aggregateDeviceID().has_value());
    EXPECT_TRUE(latch.hasStarted());
    EXPECT_FALSE(tap->ownProcessExcluded());
    EXPECT_EQ(log.count(kOwnSoundsLine), 1);
    // Failing to exclude the process's own sounds is reported, but not as an error, and the start
    // still succeeds.
    for (const auto& entry : log.entries()) {
        EXPECT_NE(entry.level, SystemLogLevel::error) << entry.message;
    }
    EXPECT_EQ(convertersMade, 0) << "the delivered format equals the start format: no conversion";
    tap->stop();
}

// One device call that fails during start, with the server status it fails with.
struct StartFailure {
    const char* name;
    Call failing;
    std::int32_t status;
    // True when the failing call comes after createStream, so a stream exists that the tap must
    // destroy.
    bool tornDown;
};

class SystemAudioTapStartFailure : public SystemAudioTapTest,
                                   public ::testing::WithParamInterface<StartFailure> {};

// The server's status has to arrive unchanged in two places, the thrown error and the channel
// status, and the latch must stay unset because no audio ever started.
TEST_P(SystemAudioTapStartFailure, ReportsTheServerErrorAndReleasesWhatWasBuilt) {
    const auto& c = GetParam();
    device->failCall(c.failing, c.status);
    try {
        tap->start();
        FAIL() << "start succeeded";
    } catch (const CaptureCoreError& error) {
        EXPECT_EQ(error.kind(), CaptureCoreError::Kind::soundServer);
        EXPECT_EQ(error.status(), c.status);
    }
    EXPECT_EQ(tap->status(), CaptureStatus::systemChannelUnavailable(c.status));
    EXPECT_FALSE(device->hasStream());
    const auto calls = device->calls();
    // Counts the calls rather than only checking that no stream is left: destroying twice, or
    // destroying a stream whose creation failed, would also be wrong.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Call::destroyStream), c.tornDown ? 1 : 0);
    EXPECT_FALSE(latch.hasStarted());
    EXPECT_FALSE(tap->aggregateDeviceID().has_value());
}

// The delivered sample rate is not among these steps, since an unreadable rate doesn't fail the
// start but falls back to the tap's own.
INSTANTIATE_TEST_SUITE_P(Steps, SystemAudioTapStartFailure,
                         ::testing::Values(StartFailure{"ResolveMonitor", Call::resolveMonitor, 6, false},
                                           StartFailure{"TapFormat", Call::tapFormat, 3, false},
                                           StartFailure{"CreateStream", Call::createStream, 5, false},
                                           StartFailure{"SetReader", Call::setReader, 15, true},
                                           StartFailure{"StartStream", Call::startStream, 12, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemAudioTapTest, UnusableTapFormatIsMissingAndLeavesTheStatus) {
    // The device call itself succeeds here, but a rate of 0 can't describe audio. There is no
    // server status to report, so the error is of the missing kind and the status stays idle.
    device->setTapFormat(PcmFormat{PcmFormat::SampleFormat::float32, 0, 1});
    try {
        tap->start();
        FAIL() << "start succeeded";
    } catch (const CaptureCoreError& error) {
        EXPECT_EQ(error.description(), "missing: AVAudioFormat from tap ASBD");
    }
    EXPECT_EQ(tap->status(), CaptureStatus::idle());
}

// When the stream's rate differs from the tap's, the stream's is believed, and its audio is
// converted so that the channel keeps the rate it announced at the start.
TEST_F(SystemAudioTapTest, DeliveredRateWinsAndIsConvertedBackToTheStartRate) {
    LogCapture log;
    device->setDeliveredSampleRate(44100.0);
    EngineDrain drain(engine);
    drain.start();
    device->deliver(pcmBuffer(floatMono(44100), 4410));
    drain.finish();

    EXPECT_EQ(
        log.count("system-tap: aggregate delivers 44100.000000 Hz, tap says 48000.000000 Hz — using the "
                  "aggregate's"),
        1);
    EXPECT_EQ(convertersMade, 1);
    // The current format still holds the delivered rate after the stop, while the latched start
    // format is cleared.
    EXPECT_EQ(tap->currentTapFormat()->sampleRate, 44100);
    EXPECT_EQ(tap->tapFormat(), std::nullopt) << "cleared by stop";
    const auto chunks = drain.them();
    ASSERT_EQ(chunks.size(), 1U);
    // 4410 frames at 44100 Hz last 0.1 s, which is 4800 frames at 48000 Hz.
    EXPECT_EQ(framesIn(chunks[0]), 4800U);
}

TEST_F(SystemAudioTapTest, TheAudioTheStreamGatheredReachesTheChannelWhenTheEngineStops) {
    EngineDrain drain(engine);
    drain.start();
    device->deliver(pcmBuffer(floatMono(), 4800));
    // Audio held in the stream but not yet handed to the reader. Only the flush during the stop
    // brings it out, so the stop must flush before it destroys the stream.
    device->gather(pcmBuffer(floatMono(), 1920, 0.5F));
    drain.finish();

    const auto chunks = drain.them();
    ASSERT_EQ(chunks.size(), 2U);
    EXPECT_EQ(framesIn(chunks[1]), 1920U);
    // The sample time counts frames up to the end of the chunk: 4800 + 1920 = 6720.
    EXPECT_EQ(chunks[1].sampleTime, 6720U);
    EXPECT_EQ(tap->framesCaptured(), 6720U);
    EXPECT_FALSE(device->hasStream()) << "released after it was flushed";
}

TEST_F(SystemAudioTapTest, UnreadableDeliveredRateKeepsTheTapRate) {
    LogCapture log;
    device->setDeliveredSampleRate(std::nullopt);
    tap->start();
    EXPECT_EQ(log.count("system-tap: aggregate sample rate unreadable — using the tap's own"), 1);
    EXPECT_EQ(tap->currentTapFormat()->sampleRate, 48000);
    tap->stop();
}

TEST_F(SystemAudioTapTest, NoConverterForTheDeliveredFormatFailsTheStart) {
    device->setDeliveredSampleRate(44100.0);
    convertible = false;
    try {
        tap->start();
        FAIL() << "start succeeded";
    } catch (const CaptureCoreError& error) {
        EXPECT_EQ(
            error.description(),
            "missing: no converter from the re-tapped format <1 ch, 44100 Hz, Float32, interleaved> to the "
            "original <1 ch, 48000 Hz, Float32, interleaved>");
    }
    // Unlike an unusable tap format, a missing converter does mark the channel as unavailable,
    // with a fixed status because no device call failed.
    EXPECT_EQ(tap->status(), CaptureStatus::systemChannelUnavailable(-50));
    // The stream already existed, as the delivered rate is read after createStream, so this
    // failure has to release it too.
    EXPECT_FALSE(device->hasStream());
}

TEST_F(SystemAudioTapTest, ChunksCountEveryFrameAndSkipEmptyBuffers) {
    EngineDrain drain(engine);
    drain.start();
    device->deliver(pcmBuffer(floatMono(), 512, -0.5F));
    device->deliver(pcmBuffer(floatMono(), 0));
    device->deliver(pcmBuffer(floatMono(), 256, 0.25F));
    drain.finish();

    const auto chunks = drain.them();
    // The empty buffer makes no chunk and doesn't move the sample time, which goes from 512
    // straight to 768.
    ASSERT_EQ(chunks.size(), 2U);
    EXPECT_EQ(chunks[0].sampleTime, 512U);
    EXPECT_EQ(chunks[1].sampleTime, 768U);
    EXPECT_FALSE(chunks[0].isFill);
    EXPECT_EQ(tap->framesCaptured(), 768U);
    // The peak is a magnitude: the negative -0.5 beats the later 0.25.
    EXPECT_FLOAT_EQ(tap->peak(), 0.5F);
}

TEST_F(SystemAudioTapTest, RetapOutageBecomesZeroChunksBeforeTheNextBuffer) {
    EngineDrain drain(engine);
    drain.start();
    device->deliver(pcmBuffer(floatMono(), 480));
    retap(10.0, 12.5);
    EXPECT_EQ(tap->status(), CaptureStatus::running());
    device->deliver(pcmBuffer(floatMono(), 0));  // owed zeros still come first
    device->deliver(pcmBuffer(floatMono(), 480));
    drain.finish();

    const auto chunks = drain.them();
    std::vector<std::uint64_t> frames;
    for (const auto& chunk : chunks) {
        frames.push_back(framesIn(chunk));
        EXPECT_FALSE(chunk.isFill);
    }
    // The outage of 2.5 s is 120000 frames at 48 kHz, cut into chunks of at most one second:
    // 48000, 48000 and 24000. They stand between the two real buffers of 480.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{480, 48000, 48000, 24000, 480}));
    EXPECT_EQ(chunks.back().sampleTime, 480U + 120000U + 480U);
    EXPECT_EQ(std::vector<std::uint8_t>(chunks[1].data.size(), 0), chunks[1].data);
}

// A buffer is taken to begin its own length before it arrives. The first one arrives at 1.6 s and
// lasts 0.1 s, so it began at 1.5 s and 72000 zero frames are owed.
TEST_F(SystemAudioTapTest, AudioThatBeginsLateAfterTheStartIsOwedAsZeros) {
    EngineDrain drain(engine);
    drain.start();
    clock->setT(1.6);  // 0.1 s of audio arriving 1.6 s after the stream became ready
    device->deliver(pcmBuffer(floatMono(), 4800));
    device->deliver(pcmBuffer(floatMono(), 4800));
    retap(5.0, 5.0);
    clock->setT(5.1);  // on time after the rebuild: nothing beyond the gap itself
    device->deliver(pcmBuffer(floatMono(), 4800));
    drain.finish();

    std::vector<std::uint64_t> frames;
    for (const auto& chunk : drain.them()) {
        frames.push_back(framesIn(chunk));
    }
    // The zeros are 48000 + 24000. The second buffer shares the first one's arrival time and adds
    // none, and the one at 5.1 s began exactly at the restart at 5.0 s.
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{48000, 24000, 4800, 4800, 4800}));
}

TEST_F(SystemAudioTapTest, FailedRetapKeepsTheGapOpenUntilALaterStart) {
    EngineDrain drain(engine);
    drain.start();
    clock->setT(1.0);
    tap->perform(TapRebuildStep::audioDeviceStop);
    device->failCall(Call::createStream, 5);
    clock->setT(1.5);
    // Throws before audioDeviceStart is reached. The stop step runs again at 1.5 s, but must not
    // move the start of the gap, which stays at 1.0 s.
    EXPECT_THROW(retap(1.5, 1.5), CaptureCoreError);
    EXPECT_EQ(tap->status(), CaptureStatus::systemChannelUnavailable(5));
    device->failCall(Call::createStream, std::nullopt);
    retap(2.0, 3.0);
    device->deliver(pcmBuffer(floatMono(), 480));
    drain.finish();

    std::uint64_t zeros = 0;
    for (const auto& chunk : drain.them()) {
        // Real audio is told from zeros by size alone, which works because the one real buffer has
        // 480 frames and the zero chunks are far larger.
        zeros += chunk.data.size() == 480U * 4 ? 0 : framesIn(chunk);
    }
    EXPECT_EQ(zeros, 96000U) << "two seconds from the first stop";
}

TEST_F(SystemAudioTapTest, UnconvertibleBufferIsCountedAndCarriedAsLostTime) {
    EngineDrain drain(engine);
    drain.start();
    // The rebuilt capture delivers stereo, which the bridge converts back to mono.
    device->setTapFormat(PcmFormat{PcmFormat::SampleFormat::float32, 48000, 2});
    retap(1.0, 1.0);
    // Set after the rebuild, so it acts on the converter already in use. Only the 4800-frame
    // buffer matches; the two of 480 convert.
    failingFrames = 4800;
    device->deliver(pcmBuffer(PcmFormat{PcmFormat::SampleFormat::float32, 48000, 2}, 4800));
    device->deliver(pcmBuffer(PcmFormat{PcmFormat::SampleFormat::float32, 48000, 2}, 480));
    device->deliver(pcmBuffer(PcmFormat{PcmFormat::SampleFormat::float32, 48000, 2}, 480));
    drain.finish();

    EXPECT_EQ(tap->failedBridgeBuffers(), 1U);
    const auto chunks = drain.them();
    // The failed buffer gives no chunk of its own. Its length travels on the next chunk and is
    // reported once, so the chunk after that carries 0.
    ASSERT_EQ(chunks.size(), 2U);
    EXPECT_EQ(chunks[0].lostBytesBefore, 19200U);  // 0.1 s of the latched 48 kHz mono float
    EXPECT_EQ(chunks[1].lostBytesBefore, 0U);
    // 4 bytes per frame although the device now delivers 8: the channel stays mono as it started.
    EXPECT_EQ(chunks[0].data.size(), 480U * 4);
}

TEST_F(SystemAudioTapTest, RebuildStepsAfterStopNeedASession) {
    tap->start();
    tap->stop();
    EXPECT_EQ(tap->status(), CaptureStatus::idle());
    for (TapRebuildStep step : kAllSteps) {
        // Relies on the enum's order: the steps before createTap only tear down and must be
        // harmless without a session, while those from createTap on need one.
        const bool needsSession = step >= TapRebuildStep::createTap;
        if (needsSession) {
            try {
                tap->perform(step);
                ADD_FAILURE() << rawValue(step) << " ran without a session";
            } catch (const CaptureError& error) {
                EXPECT_EQ(error, CaptureError::notRunning()) << rawValue(step);
            }
        } else {
            EXPECT_NO_THROW(tap->perform(step)) << rawValue(step);
        }
    }
}

TEST_F(SystemAudioTapTest, CreateStepsNeedTheirPredecessors) {
    tap->start();
    // Returns a marker when nothing is thrown, so a step that wrongly succeeds shows up as a text
    // mismatch.
    const auto missingText = [&](TapRebuildStep step) {
        try {
            tap->perform(step);
        } catch (const CaptureCoreError& error) {
            return error.description();
        }
        return std::string("nothing thrown");
    };
    // Right after start nothing is pending from a rebuild's create steps.
    EXPECT_EQ(missingText(TapRebuildStep::createIOProc), "missing: new tap format (createTap did not run)");
    EXPECT_EQ(missingText(TapRebuildStep::createAggregate),
              "missing: new tap format (createTap did not run)");
    // Destroying the tap also drops its UUID. createAggregate now lacks both the UUID and the new
    // format and names the UUID, so that one is checked first.
    tap->perform(TapRebuildStep::audioHardwareDestroyProcessTap);
    EXPECT_EQ(missingText(TapRebuildStep::createAggregate),
              "missing: process tap UUID (createTap did not run)");
    tap->stop();
}

TEST_F(SystemAudioTapTest, StopWithoutStartOnlySetsIdle) {
    tap->stop();
    tap->stop();
    EXPECT_EQ(tap->status(), CaptureStatus::idle());
    // Without a start there is nothing to release, so even the second stop must not touch the
    // device.
    EXPECT_TRUE(device->calls().empty());
}

TEST_F(SystemAudioTapTest, DefaultOutputNameComesFromTheDevice) {
    device->setDefaultOutput("headphones");
    // The name can be asked for without a running capture, and a server error is passed on to the
    // caller.
    EXPECT_EQ(tap->defaultOutputDeviceUID(), "headphones");
    device->failCall(Call::defaultOutputName, 6);
    EXPECT_THROW(tap->defaultOutputDeviceUID(), CaptureCoreError);
}

}  // namespace
}  // namespace ruzovired
