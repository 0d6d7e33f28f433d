/*
 * Runs a health monitor through simulated recording sessions and checks the health state it
 * publishes and the callbacks it fires. Time comes from a manual clock shared by the monitor and
 * its trackers, and audio from two level numbers handed to each tick, so hours of recording pass
 * without waiting. A step sets the clock first and ticks after, since the monitor reads the time
 * during the tick. Most tests go through start, ticks, pause, resume or end in order, because
 * silence timers and reasons belong to one session.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "capture/doubles/ManualDeviceWatcher.h"
#include "health/ASRReachabilityHold.h"
#include "health/CallAudioPaceTracker.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealth.h"
#include "health/RetapHealthTracker.h"
#include "health/SilentChannelWatchdog.h"
#include "health/doubles/CountingASRProbe.h"
#include "support/doubles/ManualClock.h"

namespace ruzovired {
namespace {

using R = HealthReason;
using State = RecordingHealthState;
constexpr float kQuiet = 0;
constexpr float kLoud = 0.5F;

// A monitor on a manual clock; tickUntil drives it on a 0.1 s tick.
class HealthMonitorTest : public ::testing::Test {
  protected:
    // Every part gets the same clock, so their timers move together. Without a hold, the monitor
    // has no source for transcription reachability.
    std::shared_ptr<HealthMonitor> makeMonitor(std::shared_ptr<ASRReachabilityHold> hold = nullptr) {
        HealthMonitor::Parts parts;
        parts.health = health;
        parts.watchdog = std::make_shared<SilentChannelWatchdog>(clock);
        parts.retap = std::make_shared<RetapHealthTracker>(clock);
        parts.asrHold = std::move(hold);
        parts.clock = clock;
        return std::make_shared<HealthMonitor>(std::move(parts));
    }

    // Counts whole tenths and divides at the end, so thousands of steps add up no rounding error.
    // The first tick comes one step after the current time: from 0 to 59.9 it ticks at 0.1, 0.2
    // and so on up to 59.9.
    void tickUntil(double until, float system, float mic, bool farSide = true, long stepTenths = 1) {
        const long last = std::lround(until * 10);
        for (long tenth = std::lround(clock->t() * 10) + stepTenths; tenth <= last; tenth += stepTenths) {
            clock->setT(static_cast<double>(tenth) / 10);
            monitor->tick(system, mic, true, farSide);
        }
    }

    std::vector<R> reasons() const { return health->state().reasons(); }

    // The three members must keep this order, because makeMonitor reads the clock and the health
    // object while the fixture is being built.
    std::shared_ptr<ManualHealthClock> clock = std::make_shared<ManualHealthClock>(0);
    std::shared_ptr<RecordingHealth> health = std::make_shared<RecordingHealth>();
    std::shared_ptr<HealthMonitor> monitor = makeMonitor();
};

TEST_F(HealthMonitorTest, SilenceAlarmsRiseAtSixtyAndOneHundredTwentySeconds) {
    monitor->sessionDidStart(48000);
    EXPECT_TRUE(health->state() == State::recording(0, {}));
    // tickUntil would begin at 0.1, so this tick is made by hand to let the silences count from
    // exactly 0.
    monitor->tick(kQuiet, kQuiet, true, true);  // at 0: silence starts
    tickUntil(59.9, kQuiet, kQuiet);
    EXPECT_TRUE(reasons().empty());
    tickUntil(60, kQuiet, kQuiet);
    EXPECT_EQ(reasons(), std::vector<R>{R::systemChannelSilent});
    tickUntil(119.9, kQuiet, kQuiet);
    EXPECT_EQ(reasons(), std::vector<R>{R::systemChannelSilent});
    tickUntil(120, kQuiet, kQuiet);
    EXPECT_TRUE(health->state() == State::recording(120, {R::systemChannelSilent, R::micChannelSilent}));
    EXPECT_NEAR(*monitor->bothSilentSeconds(), 120, 1e-9);
    EXPECT_NEAR(*monitor->themSilentSeconds(), 120, 1e-9);
}

TEST_F(HealthMonitorTest, BothSilentNoticesUntilAcknowledged) {
    std::vector<BothSilentEscalation> notices;
    monitor->setOnBothSilentEscalation([&](const BothSilentEscalation& n) { notices.push_back(n); });
    monitor->sessionDidStart(std::nullopt);
    monitor->tick(kQuiet, kQuiet, true, true);
    // 2,100 s is 35 minutes, the moment of the third notice after those at 5 and 20.
    tickUntil(2100, kQuiet, kQuiet);
    ASSERT_EQ(notices.size(), 3U);
    EXPECT_EQ(notices[0].identifier(), "orvik.health.bothSilent.1.5");
    EXPECT_EQ(notices[1].identifier(), "orvik.health.bothSilent.1.20");
    EXPECT_EQ(notices[2].identifier(), "orvik.health.bothSilent.1.35");
    EXPECT_EQ(notices[0].session, monitor->liveSession());

    monitor->acknowledgeBothSilence();
    // By 4,000 s, notices at minutes 50 and 65 would have followed at the same spacing; the
    // acknowledgement holds them back.
    tickUntil(4000, kQuiet, kQuiet);
    EXPECT_EQ(notices.size(), 3U);
    tickUntil(4001, kQuiet, kLoud);  // sound ends the episode
    // Silence starts again at 4001.1, so its fifth minute is reached at 4301.1. The identifier now
    // says episode 2, minute 5, so the earlier acknowledgement does not carry over.
    tickUntil(4302, kQuiet, kQuiet);
    ASSERT_EQ(notices.size(), 4U);
    EXPECT_EQ(notices[3].identifier(), "orvik.health.bothSilent.2.5");
}

TEST_F(HealthMonitorTest, RunawayFiresOnceAfterEightHoursOfActiveTime) {
    int runaways = 0;
    monitor->setOnRunawayElapsed([&] { ++runaways; });
    monitor->sessionDidStart(std::nullopt);
    // One tick a second keeps the eight hours short; the monitor does not count ticks.
    tickUntil(3600, kLoud, kLoud, true, 10);
    monitor->sessionDidPause();
    tickUntil(3600 + 1800, kQuiet, kQuiet, true, 10);  // ticks while paused only watch the runaway time
    EXPECT_TRUE(health->state() == State::paused(3600));
    monitor->sessionDidResume();
    // The half hour of pause does not count: 8.5 hours on the clock are 8 hours of recording, and
    // one second earlier nothing may fire.
    tickUntil(8.5 * 3600 - 1, kLoud, kLoud, true, 10);
    EXPECT_EQ(runaways, 0);
    tickUntil(8.5 * 3600 + 60, kLoud, kLoud, true, 10);
    EXPECT_EQ(runaways, 1);
}

TEST_F(HealthMonitorTest, SilenceDuringAPauseRaisesNothingAndTimersRestartAtResume) {
    monitor->sessionDidStart(std::nullopt);
    monitor->tick(kLoud, kQuiet, true, true);
    tickUntil(50, kLoud, kQuiet);
    tickUntil(100, kQuiet, kQuiet);
    // The far side was last loud at 50, so shared silence runs from 50.1 to 100, although the
    // microphone has been quiet since 0.
    EXPECT_NEAR(*monitor->bothSilentSeconds(), 49.9, 1e-9);
    monitor->sessionDidPause();
    EXPECT_EQ(monitor->bothSilentSeconds(), std::nullopt);
    EXPECT_EQ(monitor->themSilentSeconds(), std::nullopt);
    tickUntil(300, kQuiet, kQuiet);
    monitor->sessionDidResume();
    // Elapsed time leaves out the 200 s of pause.
    EXPECT_TRUE(health->state() == State::recording(100, {}));
    monitor->tick(kLoud, kQuiet, true, true);
    // The microphone's 120 s run from the tick at 300, so its alarm is due at 420. Had the 100 s
    // from before the pause counted, it would have come by 320.
    tickUntil(419.9, kLoud, kQuiet);
    EXPECT_TRUE(reasons().empty());
    tickUntil(420, kLoud, kQuiet);
    EXPECT_EQ(reasons(), std::vector<R>{R::micChannelSilent});
}

TEST_F(HealthMonitorTest, PaceReplacesCallAudioSilenceUnlessTheCaptureFailed) {
    ManualDeviceWatcher watcher;
    monitor->observeCaptureStatus(watcher);
    monitor->sessionDidStart(48000);
    monitor->tick(kQuiet, kLoud, true, true);
    for (int tenth = 1; tenth <= 800; ++tenth) {  // 1,000 frames a second instead of 48,000
        clock->setT(tenth / 10.0);
        monitor->noteCallAudio(100);
        monitor->tick(kQuiet, kLoud, true, true);
    }
    // The system channel has been silent for 80 s, past its 60 s alarm, but the pace reason is
    // reported in its place.
    EXPECT_EQ(reasons(), std::vector<R>{R::callAudioOutOfStep});
    EXPECT_TRUE(health->state().is<State::Problem>());

    watcher.emit(CaptureStatus::systemChannelUnavailable(-1));
    tickUntil(80.1, kQuiet, kLoud);
    // A failed capture explains the missing frames, so the pace reason gives way and the silence
    // reason returns next to the failure.
    EXPECT_EQ(reasons(), (std::vector<R>{R::systemChannelSilent, R::systemChannelUnavailable}));

    watcher.emit(CaptureStatus::retappingOutputDevice());
    watcher.emit(CaptureStatus::running());
    tickUntil(80.2, kQuiet, kLoud);
    // The running status ends the unavailable reason but not the re-tap one, which waits for
    // sound.
    EXPECT_EQ(reasons(), (std::vector<R>{R::systemChannelSilent, R::retappingOutputDevice}));
    tickUntil(84, kLoud, kLoud);  // sound clears the re-tap before ten seconds
    EXPECT_TRUE(reasons().empty());
}

TEST_F(HealthMonitorTest, ExternalReasonsLiveWithinOneSession) {
    // Set with no session live, the reason neither shows now nor waits for the next start.
    monitor->setExternalReasons({R::recordingDisabledByOrg});
    EXPECT_TRUE(health->state() == State::idle());
    monitor->sessionDidStart(std::nullopt);
    tickUntil(1, kLoud, kLoud);
    EXPECT_TRUE(reasons().empty());
    monitor->setExternalReasons({R::repairRequired});
    // Shows at once, without a tick, and the ticks that follow must not wipe it.
    EXPECT_TRUE(health->state() == State::problem({R::repairRequired}));
    tickUntil(2, kLoud, kLoud);
    EXPECT_EQ(reasons(), std::vector<R>{R::repairRequired});
    monitor->sessionDidEnd();
    monitor->sessionDidStart(std::nullopt);
    tickUntil(3, kLoud, kLoud);
    EXPECT_TRUE(reasons().empty());
}

TEST_F(HealthMonitorTest, SessionsCountGenerationsAndEveryEndReportsIdle) {
    int ends = 0;
    monitor->setOnSessionDidEnd([&] { ++ends; });
    EXPECT_EQ(monitor->liveSession(), std::nullopt);
    monitor->sessionDidStart(std::nullopt);
    const auto first = monitor->liveSession();
    ASSERT_TRUE(first);
    monitor->sessionDidEnd();
    EXPECT_EQ(monitor->liveSession(), std::nullopt);
    monitor->sessionDidEnd();
    EXPECT_EQ(ends, 2);
    monitor->sessionDidStart(std::nullopt);
    // Each end and each start moves the generation on by one, even the end with no session live:
    // two ends and a start make 3.
    EXPECT_EQ(monitor->liveSession(), *first + 3);
    EXPECT_TRUE(health->state() == State::recording(0, {}));
    monitor->sessionDidEnd();
    EXPECT_TRUE(health->state() == State::idle());
    monitor->tick(kQuiet, kQuiet, true, true);  // no session: nothing happens
    EXPECT_TRUE(health->state() == State::idle());
}

TEST_F(HealthMonitorTest, TranscriptionAnswersCountOnlyForTheSessionThatAsked) {
    auto probe = std::make_shared<CountingASRProbe>();
    // Replaces the fixture's monitor, which was built without a hold.
    monitor = makeMonitor(std::make_shared<ASRReachabilityHold>(probe, clock));
    monitor->refreshASRReachability();  // no session: no probe
    EXPECT_EQ(probe->probeCount(), 0);
    monitor->sessionDidStart(std::nullopt);
    probe->setReachable(false);
    monitor->refreshASRReachability();
    tickUntil(1, kLoud, kLoud);
    EXPECT_EQ(reasons(), std::vector<R>{R::asrUnreachable});
    monitor->sessionDidEnd();
    monitor->sessionDidStart(std::nullopt);
    // The probe would still answer unreachable, but this session has not asked, so the earlier
    // answer must not show.
    tickUntil(2, kLoud, kLoud);
    EXPECT_TRUE(reasons().empty());
}

TEST_F(HealthMonitorTest, KeepsTheMicrophoneStatus) {
    EXPECT_EQ(monitor->micCaptureStatus(), CaptureStatus::idle());
    monitor->noteMicStatus(CaptureStatus::reattachingMicrophone());
    EXPECT_EQ(monitor->micCaptureStatus(), CaptureStatus::reattachingMicrophone());
}

}  // namespace
}  // namespace ruzovired
