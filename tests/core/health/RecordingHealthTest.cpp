/*
 * Tests the recording state from its transition rules up to what the panel shows. The table feeds
 * one state and one event to the pure reducer. The RecordingHealthTest cases then call
 * RecordingHealth, which holds the current state, tells its listeners about new ones and writes a
 * log line only when the state's name or reasons differ. PanelState is tested last, as a view of a
 * state with its elapsed time cut to whole seconds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics/LogEvent.h"
#include "diagnostics/RecordingEventLog.h"
#include "health/PanelState.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthReducer.h"

namespace ruzovired {
namespace {

using R = HealthReason;
using State = RecordingHealthState;
namespace Event = RecordingHealthEvent;

const PreMeetingCheckResult kAmberCheck{PreMeetingCheckResult::Traffic::amber, {R::diskLow}};
// Holds a red reason next to an amber one, so arming with it must lead to the problem state with
// both reasons kept.
const PreMeetingCheckResult kRedCheck{PreMeetingCheckResult::Traffic::red, {R::notPaired, R::diskLow}};

struct ReduceCase {
    std::string name;
    State state;
    Event::Any event;
    State expected;
};

void PrintTo(const ReduceCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordingHealthReducerTest : public ::testing::TestWithParam<ReduceCase> {};

// A failure here prints only that the comparison was false, so the case name from PrintTo tells
// which transition broke.
TEST_P(RecordingHealthReducerTest, Reduces) {
    EXPECT_TRUE(RecordingHealthReducer::reduce(GetParam().state, GetParam().event) == GetParam().expected);
}

// Reasons are made unique and put in the order HealthReason declares them, and one red reason
// turns recording or armed into a problem. An event that does not fit leaves the state as it was:
// observing while paused or idle, pausing while armed, resuming while recording. For example,
// resuming from paused with diskLow and notPaired gives a problem with notPaired first. A problem
// is not final, since observing no reasons at 30 s returns to recording at 30 s.
INSTANTIATE_TEST_SUITE_P(
    Transitions, RecordingHealthReducerTest,
    ::testing::Values(
        ReduceCase{"recordingWithAmber", State::idle(), Event::GoRecording{0, {R::diskLow}},
                   State::recording(0, {R::diskLow})},
        ReduceCase{"recordingWithRedIsProblem", State::idle(), Event::GoRecording{0, {R::notPaired}},
                   State::problem({R::notPaired})},
        ReduceCase{"observeNormalises", State::recording(1, {}),
                   Event::Observe{{R::micChannelSilent, R::micChannelSilent, R::diskLow}, 12.5},
                   State::recording(12.5, {R::micChannelSilent, R::diskLow})},
        ReduceCase{"observeSortsByDeclaration", State::recording(1, {}),
                   Event::Observe{{R::diskLow, R::systemChannelSilent}, 2},
                   State::recording(2, {R::systemChannelSilent, R::diskLow})},
        ReduceCase{"problemRecovers", State::problem({R::callAudioOutOfStep}), Event::Observe{{}, 30},
                   State::recording(30, {})},
        ReduceCase{"observeWhilePaused", State::paused(3), Event::Observe{{R::diskLow}, 9}, State::paused(3)},
        ReduceCase{"observeWhileIdle", State::idle(), Event::Observe{{R::diskLow}, 9}, State::idle()},
        ReduceCase{"pauseWhileArmed", State::armed(kAmberCheck), Event::GoPaused{4},
                   State::armed(kAmberCheck)},
        ReduceCase{"pauseFromProblem", State::problem({R::notPaired}), Event::GoPaused{4}, State::paused(4)},
        ReduceCase{"resumeWhileRecording", State::recording(5, {}), Event::GoResumed{6, {R::diskLow}},
                   State::recording(5, {})},
        ReduceCase{"resumeToProblem", State::paused(5), Event::GoResumed{6, {R::diskLow, R::notPaired}},
                   State::problem({R::notPaired, R::diskLow})},
        ReduceCase{"armedAmber", State::idle(), Event::GoArmed{kAmberCheck}, State::armed(kAmberCheck)},
        ReduceCase{"armedRedIsProblem", State::recording(1, {}), Event::GoArmed{kRedCheck},
                   State::problem({R::notPaired, R::diskLow})},
        ReduceCase{"problemAnywhere", State::paused(1), Event::GoProblem{{R::diskLow}},
                   State::problem({R::diskLow})},
        ReduceCase{"idleAnywhere", State::paused(1), Event::GoIdle{}, State::idle()}),
    [](const auto& info) { return info.param.name; });

// A health state with a log and an onChange recorder.
class RecordingHealthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        health.setEventLog(log);
        // Records what onChange delivers, so a test can count announced states apart from logged
        // lines.
        health.setOnChange([this](const State& state) { changes.push_back(state); });
    }

    // Turns each event into its kind followed by key=value pairs, in the order the event holds its
    // fields.
    std::vector<std::string> healthLines() const {
        std::vector<std::string> lines;
        for (const auto& event : log->events()) {
            std::string line(event.kind());
            for (const auto& [key, value] : event.fields()) {
                line += " " + std::string(key) + "=" + value;
            }
            lines.push_back(line);
        }
        return lines;
    }

    std::shared_ptr<RecordingEventLog> log = std::make_shared<RecordingEventLog>();
    RecordingHealth health;
    std::vector<State> changes;
};

// Compares two thresholds: listeners hear of a change in elapsed time alone, the log does not.
TEST_F(RecordingHealthTest, LogsOnlyChangesOfNameOrReasons) {
    health.goRecording(0, {});
    health.observe({}, 0.1);
    health.observe({}, 0.2);
    health.observe({R::micChannelSilent}, 0.3);
    health.observe({R::micChannelSilent}, 0.4);
    health.goPaused(0.4);
    health.goPaused(0.4);  // no change: nobody is told

    // Seven calls make six changes, since the second pause equals the first. Only three of the six
    // change the name or the reasons: the start, the silent microphone and the pause.
    EXPECT_EQ(changes.size(), 6U);
    EXPECT_TRUE(health.state() == State::paused(0.4));
    EXPECT_EQ(healthLines(), (std::vector<std::string>{
                                 "healthChanged from=idle to=recording reasons=none",
                                 "healthChanged from=recording to=recording reasons=micChannelSilent",
                                 "healthChanged from=recording to=paused reasons=none",
                             }));
}

TEST_F(RecordingHealthTest, ObserversHearEveryNewStateUntilRemoved) {
    std::vector<State> seen;
    // The observer refers to a local vector while health belongs to the fixture, so it has to be
    // removed before the test returns.
    const auto id = health.addObserver([&seen](const State& state) { seen.push_back(state); });
    health.goArmed(kAmberCheck);
    // The same state again, so neither the observer nor onChange is called.
    health.goArmed(kAmberCheck);
    health.removeObserver(id);
    health.goIdle();
    // The observer misses goIdle because it was removed before, while onChange still hears it and
    // counts two.
    EXPECT_EQ(seen.size(), 1U);
    EXPECT_EQ(changes.size(), 2U);
    EXPECT_EQ(healthLines(), (std::vector<std::string>{"healthChanged from=idle to=armed reasons=diskLow",
                                                       "healthChanged from=armed to=idle reasons=none"}));
}

TEST(PanelStateTest, FloorsElapsedTimeAndCarriesReasons) {
    // 59.99 must show as 59. Rounding would show a full minute too early.
    const PanelState recording(State::recording(59.99, {R::diskLow}));
    EXPECT_EQ(recording.elapsedSeconds(), 59);
    EXPECT_EQ(recording.reasons(), std::vector<R>{R::diskLow});
    // Equality works on the whole seconds, so states that differ only in the fraction give equal
    // panels.
    EXPECT_TRUE(recording == PanelState(PanelState::Recording{59, {R::diskLow}}));

    EXPECT_EQ(PanelState(State::paused(7.9)).elapsedSeconds(), 7);
    EXPECT_TRUE(PanelState(State::paused(7.9)).reasons().empty());
    EXPECT_EQ(PanelState(State::armed(kAmberCheck)).reasons(), std::vector<R>{R::diskLow});
    // An armed state has no elapsed time at all, which is not the same as 0 seconds.
    EXPECT_EQ(PanelState(State::armed(kAmberCheck)).elapsedSeconds(), std::nullopt);
    EXPECT_EQ(PanelState(State::problem({R::notPaired})).reasons(), std::vector<R>{R::notPaired});
    // A default panel state is the idle one.
    EXPECT_TRUE(PanelState(State::idle()) == PanelState());
}

}  // namespace
}  // namespace ruzovired
