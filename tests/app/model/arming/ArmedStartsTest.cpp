/*
 * Checks how ArmedStarts turns meetings answered with record into timers and timers into
 * recordings. reconcile() compares the model's meetings and answers with the timers already set,
 * then adds, moves or drops timers to match. A timer that fires looks at the model again before it
 * starts anything, so changes made since the last reconcile still count. Two clocks take part: the
 * flow's own, on which timers are set, and the poll's, which decides whether a start has been
 * reached.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth/ClientTooOldCopy.h"
#include "consent/KillSwitchState.h"
#include "model/arming/ArmedStarts.h"
#include "model/doubles/ManualScheduleAt.h"
#include "model/doubles/ScriptedArmedStartModel.h"

namespace ruzovired::testing {
namespace {

using Instant = ArmedStarts::Instant;
using Ids = std::set<std::string>;
using Lines = std::vector<std::string>;

// The armed starts on their own, over a scripted model: hand-run timers on a clock the test moves,
// the poll's clock kept level with it unless a test moves it apart.
class ArmedStartsTest : public ::testing::Test {
  protected:
    ArmedStartsTest() { model.pollNow = clockNow; }

    // The clock is read through the fixture at each call, so moving clockNow is enough to move the
    // flow's time.
    ArmedStarts::Dependencies dependencies() {
        return ArmedStarts::Dependencies{.now = [this] { return clockNow; }, .scheduleAt = timers.schedule()};
    }

    // Replaces the flow of an earlier call, which ends that one. The returned reference holds only
    // until the next call or until flow is reset.
    ArmedStarts& built() {
        flow = std::make_shared<ArmedStarts>(dependencies(), model);
        return *flow;
    }

    // Takes fractions so that the clocks can be set slightly apart. Quarter seconds such as 89.75
    // are exact in binary, so comparing the resulting instants for equality is sound.
    Instant at(double seconds) const {
        return base + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
    }

    // Polled, starting `startsIn` seconds after the test's start.
    void polled(const std::string& id, double startsIn) {
        RuzoviredMeeting meeting;
        meeting.externalId = id;
        meeting.startsAt = at(startsIn);
        model.meetings.push_back(meeting);
    }

    // A second answer for the same meeting replaces the first. The trailing 3 comes back as the
    // "v3" in the starts the model notes.
    void answer(const std::string& id, ConsentOutcome outcome) {
        model.answers.insert_or_assign(id, ConsentDecision(id, outcome, std::nullopt, base, 3));
    }

    // Both clocks move before the timers run, because the callbacks read them. Tests that need the
    // clocks apart set them by hand and call runDue themselves.
    void advanceTo(double seconds) {
        clockNow = at(seconds);
        model.pollNow = clockNow;
        timers.runDue(clockNow);
    }

    // Declared before clockNow, which takes its first value from it.
    const Instant base{std::chrono::seconds(1'800'000'000)};
    Instant clockNow = base;
    ManualScheduleAt timers;
    ScriptedArmedStartModel model;
    std::shared_ptr<ArmedStarts> flow;
};

TEST_F(ArmedStartsTest, BuildingWithoutTheClockOrTheTimerIsRefused) {
    const struct {
        const char* name;
        void (*drop)(ArmedStarts::Dependencies&);
    } cases[] = {
        {"clock", [](ArmedStarts::Dependencies& d) { d.now = nullptr; }},
        {"timer", [](ArmedStarts::Dependencies& d) { d.scheduleAt = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(ArmedStarts(std::move(deps), model), std::invalid_argument);
    }
}

TEST_F(ArmedStartsTest, OnlyUnrecordedFutureMeetingsAnsweredRecordWillRecord) {
    // Only record-later meets all the conditions; the others each miss one. A start 60 seconds ago
    // still counts as committed but can no longer be recorded, while a recorded meeting is missing
    // from both sets.
    polled("record-later", 600);
    polled("record-started", -60);
    polled("record-recorded", 600);
    polled("skip-later", 600);
    polled("undecided", 600);
    answer("record-later", ConsentOutcome::record);
    answer("record-started", ConsentOutcome::record);
    answer("record-recorded", ConsentOutcome::record);
    answer("skip-later", ConsentOutcome::skip);
    // An answer without a polled meeting is enough for neither set.
    answer("gone-from-the-feed", ConsentOutcome::record);
    model.recorded = {"record-recorded"};
    auto& armed = built();

    EXPECT_EQ(armed.committedRecordIds(), (Ids{"record-later", "record-started"}));
    EXPECT_EQ(armed.willRecordIds(clockNow), Ids{"record-later"});
    model.killSwitch = true;
    EXPECT_TRUE(armed.willRecordIds(clockNow).empty()) << "nothing will record under the kill switch";
    EXPECT_EQ(armed.committedRecordIds().size(), 2u) << "the answers themselves stand";
}

TEST_F(ArmedStartsTest, TimersFollowTheLastPollAndTheAnswers) {
    polled("m-1", 90);
    polled("m-2", 120);
    answer("m-1", ConsentOutcome::record);
    answer("m-2", ConsentOutcome::record);
    auto& armed = built();
    armed.reconcile(clockNow);
    ASSERT_EQ(timers.pending(), (std::vector<Instant>{at(90), at(120)}));

    armed.reconcile(clockNow);
    EXPECT_EQ(timers.pending().size(), 2u) << "an unchanged meeting keeps its one timer";

    // The timer at 90 must vanish when the meeting moves to 300, or the recording would begin 210
    // seconds early. The skip takes m-2's timer at 120 away in the same pass.
    model.meetings.front().startsAt = at(300);
    answer("m-2", ConsentOutcome::skip);
    armed.reconcile(clockNow);
    EXPECT_EQ(timers.pending(), std::vector<Instant>{at(300)}) << "moved: set again; skipped: dropped";
    EXPECT_EQ(armed.tasks().size(), 1u);

    model.starting = "m-1";
    armed.reconcile(clockNow);
    EXPECT_TRUE(timers.pending().empty()) << "a meeting starting already needs no timer";
}

TEST_F(ArmedStartsTest, AMeetingGoneFromTheFeedKeepsItsTimerWhileItsAnswerStandsAndThenStartsNothing) {
    polled("m-1", 90);
    answer("m-1", ConsentOutcome::record);
    auto& armed = built();
    armed.reconcile(clockNow);
    // Missing from the feed is not the same as an answer withdrawn, so the next reconcile leaves
    // the timer alone. When it fires there is no meeting to start, and its task is removed all the
    // same.
    model.meetings.clear();

    armed.reconcile(clockNow);
    EXPECT_EQ(timers.pending(), std::vector<Instant>{at(90)});
    advanceTo(90);

    EXPECT_TRUE(model.starts.empty());
    EXPECT_TRUE(armed.tasks().empty());
}

TEST_F(ArmedStartsTest, ATimerAtItsStartRecordsUnlessSomethingStandsInTheWay) {
    const std::string paused(KillSwitchState::userFacingSentence);
    const std::string tooOld(ClientTooOldCopy::blockedSentence);
    // A kill switch or a too old client is refused with a sentence for the user. The other
    // obstacles end the start silently, with neither a start nor a refusal.
    const struct {
        const char* name;
        void (*arrange)(ScriptedArmedStartModel&);
        Lines starts;
        Lines refusals;
    } cases[] = {
        {"started", [](ScriptedArmedStartModel&) {}, {"m-1 v3"}, {}},
        {"kill switch", [](ScriptedArmedStartModel& m) { m.killSwitch = true; }, {}, {paused}},
        {"refused as too old", [](ScriptedArmedStartModel& m) { m.tooOld = true; }, {}, {tooOld}},
        {"recorded meanwhile", [](ScriptedArmedStartModel& m) { m.recorded = {"m-1"}; }, {}, {}},
        {"answer taken back", [](ScriptedArmedStartModel& m) { m.answers.clear(); }, {}, {}},
        {"recording already", [](ScriptedArmedStartModel& m) { m.recording = "m-1"; }, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model serves all the cases, so whatever one of them arranged is undone here. built()
        // further down replaces the flow and with it the tasks.
        model.meetings.clear();
        model.answers.clear();
        model.recorded.clear();
        model.recording.reset();
        model.killSwitch = model.tooOld = false;
        model.starts.clear();
        model.refusals.clear();
        clockNow = base;
        model.pollNow = base;
        polled("m-1", 90);
        answer("m-1", ConsentOutcome::record);
        auto& armed = built();
        armed.reconcile(clockNow);
        // Arranged only after the timer is set, so the case shows that the obstacle is looked for
        // when the timer fires.
        c.arrange(model);

        advanceTo(90);

        EXPECT_EQ(model.starts, c.starts);
        EXPECT_EQ(model.refusals, c.refusals);
        EXPECT_TRUE(armed.tasks().empty());
    }
}

TEST_F(ArmedStartsTest, ATimerThatWakesBeforeTheStartOnThePollClockIsSetAgainForWhatRemains) {
    polled("m-1", 90);
    answer("m-1", ConsentOutcome::record);
    auto& armed = built();
    armed.reconcile(clockNow);

    // The flow's clock says 90 but the poll's says 89.75, so the start is still 0.25 seconds away.
    // The remainder is added to the flow's clock, which gives a new timer at 90.25, and the model
    // is asked to refresh once.
    clockNow = at(90);
    model.pollNow = at(89.75);
    timers.runDue(clockNow);
    EXPECT_TRUE(model.starts.empty());
    EXPECT_EQ(timers.pending(), std::vector<Instant>{at(90.25)});
    EXPECT_EQ(model.refreshes, 1);

    // Now the poll's clock has reached 90, the start itself, and the second wake records.
    clockNow = at(90.25);
    model.pollNow = at(90);
    timers.runDue(clockNow);
    EXPECT_EQ(model.starts, Lines{"m-1 v3"});
}

TEST_F(ArmedStartsTest, ATimerThatFiresOnceTheFlowIsGoneDoesNothingAndCancelledOnesNeverFire) {
    polled("m-1", 90);
    polled("m-2", 120);
    answer("m-1", ConsentOutcome::record);
    answer("m-2", ConsentOutcome::record);
    built().reconcile(clockNow);

    flow->cancelAll();
    EXPECT_TRUE(timers.pending().empty());
    // Cancelling does not retire the flow: another reconcile sets the timers again, so some are
    // waiting when the flow is destroyed.
    flow->reconcile(clockNow);
    flow.reset();
    // Time passes both starts, at 90 and 120, with the flow gone. No refresh is noted either, so
    // the callbacks stopped before they touched the model.
    advanceTo(120);

    EXPECT_TRUE(model.starts.empty());
    EXPECT_EQ(model.refreshes, 0);
}

}  // namespace
}  // namespace ruzovired::testing
