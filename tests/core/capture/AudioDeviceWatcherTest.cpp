/*
 * Drives the watcher with hand-operated fakes through its cycle: a notification of a new device or
 * format owes a re-tap, a ticker runs while something is owed, and a tick carries it out once half
 * a second has passed without another change. The tests set the clock and fire listeners and ticks
 * themselves, so nothing waits in real time. Listening has to start first, since that records the
 * device and format later notifications are compared with. Results are read from the reported
 * statuses, the rebuild count and the steps the rebuilder recorded.
 */
#include "capture/AudioDeviceWatcher.h"

#include <gtest/gtest.h>
#include <pulse/def.h>

#include "SoundTestSupport.h"
#include "capture/CaptureCoreError.h"
#include "capture/doubles/FakeDeviceEnumerator.h"
#include "capture/doubles/ManualDefaultOutputListener.h"
#include "capture/doubles/ManualOutputFormatListener.h"
#include "capture/doubles/ScriptedTapRebuilder.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RecordingEventLog.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using testing::LogCapture;

// Must match the logged text. The 3 in it is the limit the cap test counts up to, so a new limit
// changes both.
constexpr const char* kCapLine =
    "output format still moving after 3 re-taps in a row; not re-tapping again on this device";

// Only the rate varies between tests. One channel of 32 bits makes the 4 bytes per frame.
CaptureFormat floatFormat(double rate) {
    return CaptureFormat{rate, 1, 32, true, true, 4, 1};
}

// Keeps the output device at 48 kHz and varies only the aggregate's rate, the part that is held
// against the format the tap was built with.
OutputFormatSignature signatureAt(double aggregateRate) {
    const DeviceFormatReading output{48000.0, 48000.0, 2};
    return OutputFormatSignature{output, DeviceFormatReading{aggregateRate, aggregateRate, 1}};
}

// What exactly one successful re-tap reports. Comparing the whole list with it also rules out a
// second attempt.
const std::vector<CaptureStatus> kRetapped{CaptureStatus::retappingOutputDevice(), CaptureStatus::running()};

class AudioDeviceWatcherTest : public ::testing::Test {
  protected:
    AudioDeviceWatcherTest() {
        // Set before any test starts listening, so that by default the aggregate's 48 kHz fits the
        // rebuilder's 48 kHz format and nothing is owed at the start.
        formatListener->setSignature(signatureAt(48000));
        watcher = std::make_shared<AudioDeviceWatcher>(AudioDeviceWatcher::Collaborators{
            enumerator, rebuilder, hardware, formatListener, clock, ticker, events});
        watcher->observeStatus([this](const CaptureStatus& status) { statuses.push_back(status); });
    }

    // The clock and the device must be set before the listener fires, because the watcher takes
    // its time and the new uid from them.
    void switchTo(const std::string& uid, double at) {
        clock->setT(at);
        enumerator->setUID(uid);
        hardware->fire();
    }
    void tickAt(double t) {
        clock->setT(t);
        ticker->fire();
    }
    // Compares whole events, so only changes of the output device are counted.
    int outputEvents() const {
        const auto all = events->events();
        return static_cast<int>(
            std::count(all.begin(), all.end(), LogEvent::deviceChanged(LogEvent::DeviceKind::output)));
    }

    std::shared_ptr<FakeDeviceEnumerator> enumerator = std::make_shared<FakeDeviceEnumerator>("speakers");
    std::shared_ptr<ScriptedTapRebuilder> rebuilder =
        std::make_shared<ScriptedTapRebuilder>(floatFormat(48000));
    std::shared_ptr<ManualDefaultOutputListener> hardware = std::make_shared<ManualDefaultOutputListener>();
    std::shared_ptr<ManualOutputFormatListener> formatListener =
        std::make_shared<ManualOutputFormatListener>();
    std::shared_ptr<ManualCaptureClock> clock = std::make_shared<ManualCaptureClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> ticker = std::make_shared<ManualHealthTickScheduler>();
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
    std::shared_ptr<AudioDeviceWatcher> watcher;
    std::vector<CaptureStatus> statuses;
};

// The ticker stands still while nothing is owed, so an idle watcher costs no wakeups.
TEST_F(AudioDeviceWatcherTest, StartListeningRemembersTheDeviceAndOwesNothing) {
    watcher->startListening();
    EXPECT_EQ(watcher->lastUID(), "speakers");
    EXPECT_EQ(hardware->starts(), 1);
    EXPECT_EQ(formatListener->starts(), 1);
    EXPECT_FALSE(ticker->isRunning());
    watcher->startListening();
    EXPECT_EQ(hardware->starts(), 1) << "a second start while listening does nothing";
}

TEST_F(AudioDeviceWatcherTest, SwitchRetapsOnTheFirstTickHalfASecondLater) {
    watcher->startListening();
    switchTo("headphones", 0.0);
    ASSERT_TRUE(ticker->isRunning());
    EXPECT_DOUBLE_EQ(ticker->interval(), 0.25);

    // Ticks come every 0.25 s, so the one at 0.25 is too early. At 0.5 the wait is exactly over,
    // and that already counts.
    tickAt(0.25);
    EXPECT_TRUE(statuses.empty());
    tickAt(0.5);
    EXPECT_EQ(statuses, kRetapped);
    EXPECT_EQ(watcher->rebuildCount(), 1);
    EXPECT_EQ(outputEvents(), 1);
    EXPECT_EQ(watcher->lastUID(), "headphones");
    // A complete rebuild runs through the step enumeration in its declared order. A new enumerator
    // therefore has to be declared at the place where it runs.
    const auto all = allCases<TapRebuildStep>();
    EXPECT_EQ(rebuilder->steps(), std::vector<TapRebuildStep>(all.begin(), all.end()));
    EXPECT_EQ(watcher->lastSteps(), rebuilder->steps());
    EXPECT_EQ(watcher->lastTapFormat(), floatFormat(48000));
    EXPECT_FALSE(ticker->isRunning());
    // The format listener has to follow to the new device; otherwise later format changes there
    // would go unnoticed.
    EXPECT_GE(formatListener->retargets(), 1);
}

// Each switch starts the wait again. The second comes at 0.3, so the re-tap is due at 0.8: the
// tick at 0.75 is too early and the one at 1.0 does it. headphones is never tapped.
TEST_F(AudioDeviceWatcherTest, SwitchesInsideTheQuietPeriodRetapOnce) {
    watcher->startListening();
    switchTo("headphones", 0.0);
    switchTo("hdmi", 0.3);
    for (double t : {0.25, 0.5, 0.75}) {
        tickAt(t);
        EXPECT_EQ(watcher->rebuildCount(), 0) << "at " << t;
    }
    tickAt(1.0);
    EXPECT_EQ(watcher->rebuildCount(), 1);
    EXPECT_EQ(watcher->lastUID(), "hdmi");
    EXPECT_EQ(statuses, kRetapped);
}

// The notification alone means nothing; what counts is whether the uid differs from the remembered
// one.
TEST_F(AudioDeviceWatcherTest, SameDeviceOwesNothing) {
    watcher->startListening();
    switchTo("speakers", 0.0);
    EXPECT_FALSE(ticker->isRunning());
    EXPECT_TRUE(statuses.empty());
}

// The failing step is not among the recorded ones: the list ends with createTap, and
// createAggregate is lacking. The device change is logged although the attempt failed, but the
// rebuild is not counted.
TEST_F(AudioDeviceWatcherTest, FailingStepEndsTheAttemptAndForgetsTheDevice) {
    watcher->startListening();
    rebuilder->failAt(TapRebuildStep::createAggregate);
    switchTo("headphones", 0.0);
    tickAt(0.5);

    EXPECT_EQ(watcher->lastSteps(),
              (std::vector{TapRebuildStep::audioDeviceStop, TapRebuildStep::audioDeviceDestroyIOProcID,
                           TapRebuildStep::audioHardwareDestroyAggregateDevice,
                           TapRebuildStep::audioHardwareDestroyProcessTap, TapRebuildStep::createTap}));
    EXPECT_EQ(watcher->lastStatus(), CaptureStatus::systemChannelUnavailable(-50));
    EXPECT_EQ(watcher->lastUID(), std::nullopt);
    EXPECT_EQ(statuses, (std::vector{CaptureStatus::retappingOutputDevice(),
                                     CaptureStatus::systemChannelUnavailable(-50)}));
    EXPECT_EQ(watcher->rebuildCount(), 0);
    EXPECT_EQ(outputEvents(), 1);

    // Nothing retries by itself; the next notification owes a new attempt, even for the same device.
    rebuilder->failAt(std::nullopt);
    tickAt(2.0);
    EXPECT_EQ(watcher->rebuildCount(), 0);
    // The same uid would normally be ignored. It counts as a change here because the failure
    // cleared the remembered one. Due at 3.0 + 0.5.
    switchTo("headphones", 3.0);
    tickAt(3.5);
    EXPECT_EQ(watcher->rebuildCount(), 1);
}

// The enumerator's own code, 6, does not reach the status, which carries -1. No re-tap is owed, as
// there is no known device to tap.
TEST_F(AudioDeviceWatcherTest, UnreadableDeviceReportsOnlyThat) {
    watcher->startListening();
    enumerator->failWith(6);
    hardware->fire();
    EXPECT_EQ(statuses, std::vector{CaptureStatus::systemChannelUnavailable(-1)});
    EXPECT_FALSE(ticker->isRunning());
}

// The wait may begin, but the signature read is still the one accepted at the start, so no re-tap
// comes of it and the ticker stops.
TEST_F(AudioDeviceWatcherTest, FormatChangeWithTheAcceptedSignatureDoesNothing) {
    watcher->startListening();
    clock->setT(0.0);
    formatListener->fire();
    tickAt(0.5);
    EXPECT_EQ(watcher->rebuildCount(), 0);
    EXPECT_TRUE(statuses.empty());
    EXPECT_FALSE(ticker->isRunning());
}

TEST_F(AudioDeviceWatcherTest, FormatChangeRetapsOnTheSameDevice) {
    watcher->startListening();
    // Only the output side moves, from 48 to 44.1 kHz, while the aggregate still fits the tap.
    // This shows that the whole signature is compared.
    formatListener->setSignature(OutputFormatSignature{DeviceFormatReading{44100.0, 44100.0, 2},
                                                       DeviceFormatReading{48000.0, 48000.0, 1}});
    clock->setT(0.0);
    formatListener->fire();
    tickAt(0.5);
    EXPECT_EQ(statuses, kRetapped);
    EXPECT_EQ(watcher->lastUID(), "speakers");
}

TEST_F(AudioDeviceWatcherTest, FormatThatKeepsMovingStopsRetappingAfterThree) {
    LogCapture log;
    // Every rebuilt capture runs at a rate it was not built for.
    formatListener->setSignature(signatureAt(44100));
    watcher->startListening();
    ASSERT_TRUE(ticker->isRunning());
    double t = 0;
    // Twenty ticks cover five seconds, time for about ten re-taps at one every half second. Only
    // the cap keeps the count at 3.
    for (int tick = 0; tick < 20; ++tick) {
        tickAt(t += 0.25);
    }
    EXPECT_EQ(watcher->rebuildCount(), 3);
    EXPECT_EQ(watcher->formatRebuildCapLogCount(), 1);
    EXPECT_EQ(log.count(kCapLine), 1);
    EXPECT_FALSE(ticker->isRunning());

    // A new device starts the count of format re-taps afresh. Its own re-tap does not use up any
    // of the three: 3 + 1 + 3 = 7.
    switchTo("headphones", t += 1.0);
    for (int tick = 0; tick < 20; ++tick) {
        tickAt(t += 0.25);
    }
    EXPECT_EQ(watcher->rebuildCount(), 7) << "the device change and three more format re-taps";
    EXPECT_EQ(watcher->formatRebuildCapLogCount(), 2);
}

TEST_F(AudioDeviceWatcherTest, RetapThatRunsAtAnotherRateOwesAFormatCheck) {
    watcher->startListening();
    rebuilder->scriptFormats({floatFormat(44100)});
    switchTo("headphones", 0.0);
    tickAt(0.5);
    EXPECT_EQ(watcher->rebuildCount(), 1);
    EXPECT_TRUE(ticker->isRunning()) << "the 48 kHz capture stream does not match the 44.1 kHz tap";
    // The check is owed from the re-tap at 0.5 on and waits its own half second, so 0.75 is too
    // early and 1.0 re-taps again.
    tickAt(0.75);
    EXPECT_EQ(watcher->rebuildCount(), 1);
    tickAt(1.0);
    EXPECT_EQ(watcher->rebuildCount(), 2);
}

// Stopping drops the re-tap already owed. By 5.0 it would be long overdue, yet not one step runs.
TEST_F(AudioDeviceWatcherTest, StoppedWatcherIgnoresNotificationsAndTicks) {
    watcher->startListening();
    switchTo("headphones", 0.0);
    watcher->stopListening();
    EXPECT_EQ(hardware->stops(), 1);
    EXPECT_EQ(formatListener->stops(), 1);
    EXPECT_FALSE(ticker->isRunning());

    watcher->noteDefaultOutputMayHaveChanged();
    watcher->noteOutputFormatMayHaveChanged();
    tickAt(5.0);
    EXPECT_EQ(watcher->rebuildCount(), 0);
    EXPECT_TRUE(rebuilder->steps().empty());
    EXPECT_TRUE(statuses.empty());
}

// The error passes through to the caller unchanged in type. The format listener has been started
// by then, so a failed start does not mean that nothing was started.
TEST_F(AudioDeviceWatcherTest, FailedDeviceListenerIsThrownWithTheFormatListenerStarted) {
    hardware->failStartWith(std::make_exception_ptr(
        CaptureCoreError::soundServer("pa_context_subscribe", PA_ERR_CONNECTIONTERMINATED)));
    EXPECT_THROW(watcher->startListening(), CaptureCoreError);
    EXPECT_EQ(formatListener->starts(), 1);
}

}  // namespace
}  // namespace ruzovired
