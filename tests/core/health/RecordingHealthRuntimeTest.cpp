/*
 * Drives RecordingHealthRuntime through whole sessions on a manual clock and a manual tick
 * scheduler. Levels, frame counts and capture statuses go in through the runtime or its attached
 * sources, a tick evaluates them, and the tests read the resulting state from health() or the
 * snapshots from the levels callback. The far side tests add a call-end watcher, which helps
 * decide whether silent call audio is an alarm. Samples have to be submitted before the tick that
 * is to see them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "capture/doubles/FakeAudioProcessActivity.h"
#include "capture/doubles/ManualCaptureStatusSource.h"
#include "capture/doubles/ManualDeviceWatcher.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "meetings/calls/CallEndWatcher.h"
#include "meetings/calls/doubles/ManualCallEndWatcher.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired {
namespace {

using R = HealthReason;
using State = RecordingHealthState;
using FarSide = CallEndWatching::FarSide;

// Members are initialised in the order of declaration, so clock and scheduler must stay above the
// runtime that is built from them.
class RecordingHealthRuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        runtime->setOnLevels([this](const ChannelLevelSnapshot& snapshot) { snapshots.push_back(snapshot); });
    }

    // Advances the clock by one tick interval and fires the scheduler.
    void tick() {
        // The clock has to move first, so that the tick is evaluated at its new time.
        clock->advance(0.1);
        scheduler->fire();
    }

    // Ticks with silent call audio and a loud microphone until the call-audio alarm would have
    // risen if the far side was expected; returns whether it did.
    bool callAudioAlarmAfterAMinute() {
        // 610 ticks of 0.1 s are 61 s, just past the 60 s of silence and expected far side that
        // the alarm needs. The levels are submitted again for each tick because a tick without a
        // sample reads as silence, which would make the microphone quiet too.
        for (int i = 0; i < 610; ++i) {
            runtime->submitLevels(0, 0.5F, true);
            tick();
        }
        const auto reasons = runtime->health()->state().reasons();
        return std::find(reasons.begin(), reasons.end(), R::systemChannelSilent) != reasons.end();
    }

    std::shared_ptr<ManualHealthClock> clock = std::make_shared<ManualHealthClock>(0);
    std::shared_ptr<ManualHealthTickScheduler> scheduler = std::make_shared<ManualHealthTickScheduler>();
    // The interval has to equal the step in tick(), otherwise simulated time and tick count no
    // longer match.
    std::shared_ptr<RecordingHealthRuntime> runtime =
        std::make_shared<RecordingHealthRuntime>(nullptr, clock, scheduler, 0.1);
    // Filled by the callback from SetUp. A snapshot holds the microphone peak first, whereas
    // submitLevels takes the call audio first.
    std::vector<ChannelLevelSnapshot> snapshots;
};

TEST_F(RecordingHealthRuntimeTest, TicksOnlyBetweenTheFirstSampleAndTheEnd) {
    runtime->sessionDidStart(48000, false);
    EXPECT_TRUE(scheduler->isRunning());
    EXPECT_EQ(scheduler->interval(), 0.1);
    EXPECT_TRUE(runtime->health()->state() == State::recording(0, {}));
    // Ticks before the first sample publish nothing and leave the elapsed time at 0, although the
    // clock has moved.
    tick();
    tick();
    EXPECT_TRUE(snapshots.empty());
    EXPECT_TRUE(runtime->health()->state() == State::recording(0, {}));

    // The two peaks differ so that a mix-up of the channels would show in the snapshots.
    runtime->submitLevels(0.25F, 0.5F, true);
    tick();
    // A tick without a new sample reads both peaks as 0.
    tick();
    EXPECT_EQ(snapshots, (std::vector<ChannelLevelSnapshot>{{0.5F, 0.25F, true}, {0, 0, true}}));
    EXPECT_TRUE(runtime->health()->state().is<State::Recording>());

    runtime->sessionDidEnd();
    EXPECT_FALSE(scheduler->isRunning());
    EXPECT_TRUE(runtime->health()->state() == State::idle());
    // Neither a sample nor a tick that comes after the end may publish a snapshot.
    runtime->submitLevels(0.25F, 0.5F, true);
    scheduler->fire();  // a tick that was already on its way
    EXPECT_EQ(snapshots.size(), 2U);

    // The late sample does not count for the next session.
    runtime->sessionDidStart(std::nullopt, false);
    // If the late sample had been kept, this tick would publish a third snapshot.
    tick();
    EXPECT_EQ(snapshots.size(), 2U);
}

struct FarSideCase {
    const char* name;
    std::optional<FarSide> watcher;  // none: no call-end watcher
    // Passed to sessionDidStart. It counts only when there is no watcher or the watcher answers
    // unknown.
    bool fallback;
    bool expected;
};

void PrintTo(const FarSideCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is already a ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class RuntimeFarSideTest : public RecordingHealthRuntimeTest,
                           public ::testing::WithParamInterface<FarSideCase> {};

TEST_P(RuntimeFarSideTest, TheWatcherDecidesUnlessItCannotTell) {
    std::shared_ptr<ManualCallEndWatcher> watcher;
    if (GetParam().watcher) {
        watcher = std::make_shared<ManualCallEndWatcher>();
        watcher->setFarSide(*GetParam().watcher);
        // Set before the session starts, so the counts below cover one full session.
        runtime->setCallEndWatcher(watcher);
    }
    runtime->sessionDidStart(48000, GetParam().fallback);
    EXPECT_EQ(callAudioAlarmAfterAMinute(), GetParam().expected);
    // The session must end before the counts are read, since the stop is expected to come from the
    // end of the session.
    runtime->sessionDidEnd();
    if (watcher) {
        EXPECT_EQ(watcher->startCount(), 1);
        EXPECT_EQ(watcher->stopCount(), 1);
    }
}

// The last two cases give the watcher and the fallback opposite answers, and the watcher's answer
// wins both times.
INSTANTIATE_TEST_SUITE_P(Cases, RuntimeFarSideTest,
                         ::testing::Values(FarSideCase{"noWatcherFallbackOn", std::nullopt, true, true},
                                           FarSideCase{"noWatcherFallbackOff", std::nullopt, false, false},
                                           FarSideCase{"unknownFallbackOn", FarSide::unknown, true, true},
                                           FarSideCase{"unknownFallbackOff", FarSide::unknown, false, false},
                                           FarSideCase{"expected", FarSide::expected, false, true},
                                           FarSideCase{"notExpected", FarSide::notExpected, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The application's watcher over a held call, polled every five seconds on the health clock, while
// the health ticks run every tenth of a second.
struct CallEndScenario {
    const char* name;
    double releasedAt;      // the call's application lets go of the microphone
    double farSideQuietAt;  // the call audio falls silent for good
    bool alarms;            // the call-audio alarm rises before the watcher ends the call
};

class RuntimeCallEndTest : public RecordingHealthRuntimeTest,
                           public ::testing::WithParamInterface<CallEndScenario> {};

void PrintTo(const CallEndScenario& c, std::ostream* os) {
    *os << c.name;
}

// Runs both schedulers on one clock and records whether the alarm rose at any tick up to the end
// of the call.
TEST_P(RuntimeCallEndTest, SilenceThatStartsWithTheCallsEndRaisesNoCallAudioAlarm) {
    const CallEndScenario& scenario = GetParam();
    auto source = std::make_shared<FakeAudioProcessActivity>();
    auto polls = std::make_shared<ManualHealthTickScheduler>();
    // The watcher shares the clock with the runtime and asks the monitor how long the call audio
    // has been silent, so both judge the same silence.
    auto watcher = std::make_shared<CallEndWatcher>(
        source, clock, polls, std::nullopt, [this] { return runtime->monitor()->themSilentSeconds(); });
    bool ended = false;
    watcher->setOnCallEnded([&] { ended = true; });
    runtime->setCallEndWatcher(watcher);
    runtime->sessionDidStart(48000, true);
    bool alarmed = false;
    // The limit of 3000 tenths, or 300 s, stops the loop if the watcher does not end the call.
    // Counting starts at 1 because tick() advances the clock before it evaluates, so now is the
    // time of that tick.
    for (int tenth = 1; !ended && tenth <= 3000; ++tenth) {
        const double now = tenth / 10.0;
        source->setInput(now < scenario.releasedAt ? std::set<std::string>{"zoom"} : std::set<std::string>{});
        runtime->submitLevels(now < scenario.farSideQuietAt ? 0.5F : 0, 0.5F, true);
        tick();
        // Every 50th tick is a poll, which makes 5 s. It comes after the tick, so the monitor has
        // already seen the newest levels when the watcher asks for the silence.
        if (tenth % 50 == 0) {
            polls->fire();
        }
        const auto reasons = runtime->health()->state().reasons();
        // Once set it stays set, because an alarm may be withdrawn again before the call ends.
        alarmed =
            alarmed || std::find(reasons.begin(), reasons.end(), R::systemChannelSilent) != reasons.end();
    }
    // Without this check a run that only hit the loop limit could pass for a call that ended
    // quietly.
    EXPECT_TRUE(ended) << "the watcher ends the call";
    EXPECT_EQ(alarmed, scenario.alarms);
    // Ends the session while the watcher and the ended flag its callback refers to are still in
    // scope; the runtime belongs to the fixture and outlives them.
    runtime->sessionDidEnd();
}

// In the first two cases the last poll that finds the call held is at 30 s and the next one at 35
// s, so the silence is far from 60 s when the release is seen. In the third, silence from 20 s
// reaches 60 s at about 80 s, before the release at 90 s, so the alarm is right.
INSTANTIATE_TEST_SUITE_P(Cases, RuntimeCallEndTest,
                         ::testing::Values(CallEndScenario{"quietAsTheCallIsReleased", 30.2, 30.2, false},
                                           CallEndScenario{"quietAfterThePollThatLastFoundTheCallHeld", 32,
                                                           31, false},
                                           CallEndScenario{"quietWhileTheCallIsStillHeld", 90, 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingHealthRuntimeTest, TickKeepsRunningWhilePausedButOnlyTheRunawayIsWatched) {
    runtime->sessionDidStart(std::nullopt, true);
    runtime->submitLevels(0.5F, 0.5F, true);
    tick();
    runtime->sessionDidPause();
    // One step from 0 gives exactly 0.1, so the elapsed time can be compared without a tolerance.
    EXPECT_TRUE(runtime->health()->state() == State::paused(0.1));
    // 300 s of silence on both channels, longer than the limits of either silence alarm, must
    // leave the paused state and its elapsed time alone.
    for (int i = 0; i < 3000; ++i) {
        runtime->submitLevels(0, 0, true);
        tick();
    }
    EXPECT_TRUE(runtime->health()->state() == State::paused(0.1));
    runtime->sessionDidResume();
    // Checks only the kind of state and leaves elapsed time and reasons open.
    EXPECT_TRUE(runtime->health()->state().is<State::Recording>());
}

TEST_F(RecordingHealthRuntimeTest, StatusSourcesReachTheMonitor) {
    ManualDeviceWatcher watcher;
    runtime->attach(watcher);
    ManualCaptureStatusSource mic;
    std::vector<CaptureStatus> transitions;
    // This overload also passes each status on to the callback, which writes to a local vector.
    runtime->attach(mic, [&](const CaptureStatus& status) { transitions.push_back(status); });

    runtime->sessionDidStart(std::nullopt, false);
    runtime->submitLevels(0.5F, 0.5F, true);
    // A failure of the device watcher counts against the call audio channel and is red, hence the
    // problem state after the tick.
    watcher.emit(CaptureStatus::failed("gone"));
    tick();
    EXPECT_TRUE(runtime->health()->state() == State::problem({R::systemChannelUnavailable}));

    mic.emit(CaptureStatus::microphoneUnavailable());
    // The monitor holds the new microphone status at once, with no tick in between.
    EXPECT_EQ(runtime->monitor()->micCaptureStatus(), CaptureStatus::microphoneUnavailable());
    EXPECT_EQ(transitions, std::vector<CaptureStatus>{CaptureStatus::microphoneUnavailable()});
}

TEST_F(RecordingHealthRuntimeTest, FramesReachThePaceTracker) {
    runtime->sessionDidStart(48000, false);
    for (int i = 0; i < 100; ++i) {
        runtime->submitLevels(0.5F, 0.5F, true);
        // At 48000 frames per second a tick of 0.1 s should bring 4800 frames. With 100 a tick,
        // the 10 s of this loop deliver 10000 instead of 480000.
        runtime->submitCallAudio(100);  // far too few
        tick();
    }
    // The levels are loud on both channels, so the frame count is the only cause of trouble.
    EXPECT_TRUE(runtime->health()->state() == State::problem({R::callAudioOutOfStep}));
}

}  // namespace
}  // namespace ruzovired
