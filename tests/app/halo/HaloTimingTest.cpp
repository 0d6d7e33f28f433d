/*
 * Checks delayed actions at two levels: first the scheduler that runs on real Qt timers, then the
 * dwells that build a cancellable countdown on top of a scheduler. The real-timer tests spin the
 * event loop until a flag flips, and where an action must not run they also drain posted events,
 * so a wrong run still has its chance to show. The dwell tests mostly use a manual scheduler,
 * whose `fire` runs the pending action by hand, and a clock variable. The two are independent, so
 * a test moves the clock itself before it fires.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>

#include "common/EventLoopWait.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"
#include "halo/timing/HaloSentDwell.h"
#include "halo/timing/HaloUpdatedDwell.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"

namespace ruzovired {
namespace {

using testing::drainPostedEvents;
using testing::waitUntil;

// ---- The production scheduler, on real Qt timers (checked for order, never for duration) ---------

TEST(DispatchScheduler, OfTwoSchedulesOnlyTheSecondRunsAndNotBeforeItsDeadline) {
    DispatchHaloDelayScheduler scheduler;
    std::vector<std::string> ran;
    QElapsedTimer sinceSecond;
    qint64 ranAfterMs = -1;
    // Due at 10 ms, long before the second, so if scheduling again did not replace it, it would
    // run first and end the wait below with the wrong entry.
    scheduler.schedule(0.01, [&] { ran.push_back("first"); });
    // Started before the schedule, so the whole milliseconds it counts never fall short of the wait.
    sinceSecond.start();
    scheduler.schedule(0.05, [&] {
        ran.push_back("second");
        ranAfterMs = sinceSecond.elapsed();
    });
    ASSERT_TRUE(waitUntil([&] { return !ran.empty(); }));
    drainPostedEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_GE(ranAfterMs, 50);
}

TEST(DispatchScheduler, AZeroDelayRunsOnALaterTurnNeverInsideTheCall) {
    DispatchHaloDelayScheduler scheduler;
    bool ran = false;
    scheduler.schedule(0, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(waitUntil([&] { return ran; }));
}

TEST(DispatchScheduler, CancelDropsThePendingActionAndIsHarmlessWhenIdle) {
    DispatchHaloDelayScheduler scheduler;
    scheduler.cancel();
    scheduler.cancel();
    bool dropped = false;
    bool marker = false;
    scheduler.schedule(0, [&] { dropped = true; });
    scheduler.cancel();
    // The marker needs a scheduler of its own, because scheduling on the first one would replace
    // its pending action and hide a cancel that did not work. It is due 20 ms later than the
    // dropped action, which would have had its turn by then.
    DispatchHaloDelayScheduler other;
    other.schedule(0.02, [&] { marker = true; });
    ASSERT_TRUE(waitUntil([&] { return marker; }));
    drainPostedEvents();
    EXPECT_FALSE(dropped);
    other.cancel();  // after the action ran
}

TEST(DispatchScheduler, ADestroyedOwnersActionNeverRuns) {
    auto owner = std::make_unique<DispatchHaloDelayScheduler>();
    auto ran = std::make_shared<bool>(false);
    owner->schedule(0, [ran] { *ran = true; });
    // Destroyed while the action is still pending, before the event loop has had a turn to run it.
    owner.reset();
    bool marker = false;
    DispatchHaloDelayScheduler later;
    later.schedule(0.02, [&] { marker = true; });
    ASSERT_TRUE(waitUntil([&] { return marker; }));
    drainPostedEvents();
    EXPECT_FALSE(*ran);
}

TEST(DispatchScheduler, TheActionMayCancelOrScheduleAgainOnItsOwnScheduler) {
    DispatchHaloDelayScheduler scheduler;
    int runs = 0;
    scheduler.schedule(0, [&] {
        ++runs;
        // The running action no longer counts as pending, so this cancel must not disturb it. The
        // schedule that follows has to survive the return from the action; a scheduler that
        // cleared its pending state only afterwards would lose the second run.
        scheduler.cancel();
        scheduler.schedule(0, [&] { ++runs; });
    });
    ASSERT_TRUE(waitUntil([&] { return runs == 2; }));
    drainPostedEvents();
    EXPECT_EQ(runs, 2);
}

// ---- The dwells, on the manual scheduler and clock ---------------------------------------------

TEST(SentDwell, BeginCancelsThenSchedulesFourSeconds) {
    auto scheduler = std::make_shared<ManualHaloDelayScheduler>();
    HaloSentDwell dwell(scheduler);
    int first = 0;
    int second = 0;
    dwell.begin([&] { ++first; });
    dwell.begin([&] { ++second; });
    // Each `begin` cancels once before it schedules, even when nothing is pending, so two begins
    // make two cancels.
    EXPECT_EQ(scheduler->cancelCount(), 2);
    EXPECT_EQ(scheduler->pendingDelay(), 4.0);
    scheduler->fire();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    dwell.begin([&] { ++first; });
    dwell.cancel();
    EXPECT_FALSE(scheduler->hasPending());
}

// The dwell reads `clock` through its lambda, so assigning to `clock` moves its time at once,
// while no action runs until a test calls `fire`. `scheduler` must stay declared before `dwell`,
// because members are initialised in that order and the dwell takes it in its constructor.
class UpdatedDwell : public ::testing::Test {
  protected:
    double clock = 100;
    std::shared_ptr<ManualHaloDelayScheduler> scheduler = std::make_shared<ManualHaloDelayScheduler>();
    HaloUpdatedDwell dwell{scheduler, [this] { return clock; }};
    int elapsed = 0;
};

TEST_F(UpdatedDwell, PausingAndResumingShiftsTheElapseByThePause) {
    dwell.begin(8, [this] { ++elapsed; });
    EXPECT_EQ(scheduler->pendingDelay(), 8.0);
    clock = 103;
    dwell.pause();
    // Three of the 8 seconds are gone, so 5 remain, and 5 / 8 = 0.625.
    EXPECT_EQ(dwell.remainingAtMark(), 5);
    EXPECT_FALSE(scheduler->hasPending());
    EXPECT_DOUBLE_EQ(dwell.fractionRemaining(), 0.625);
    // Two more seconds pass while paused. A second pause that measured again from the begin at 100
    // would leave 3 instead of 5.
    clock = 105;
    dwell.pause();
    EXPECT_EQ(dwell.remainingAtMark(), 5) << "a second pause changes nothing";
    clock = 110;
    dwell.resume();
    EXPECT_EQ(scheduler->pendingDelay(), 5.0) << "so it fires at 115";
    EXPECT_EQ(dwell.runningSince(), 110);
    clock = 112;
    // Two seconds after the resume at 110, 3 remain. The fraction is taken of the full length and
    // not of the 5 seconds scheduled at the resume: 3 / 8 = 0.375.
    EXPECT_DOUBLE_EQ(dwell.fractionRemaining(), 0.375);
    clock = 115;
    scheduler->fire();
    EXPECT_EQ(elapsed, 1);
    EXPECT_FALSE(dwell.isActive());
    EXPECT_EQ(dwell.fractionRemaining(), 0);
}

TEST_F(UpdatedDwell, ResumeWithoutPauseAndPauseWhenIdleDoNothing) {
    dwell.pause();
    dwell.resume();
    EXPECT_EQ(scheduler->scheduleCount(), 0);
    EXPECT_EQ(dwell.fractionRemaining(), 0) << "before any begin";
    dwell.begin(4, [this] { ++elapsed; });
    dwell.resume();
    EXPECT_EQ(scheduler->scheduleCount(), 1);
    // Cancelling keeps the figures of the last mark, 4 seconds left of 4, whereas an elapse brings
    // the fraction to 0. A fraction above zero therefore does not prove that a dwell is running.
    dwell.cancel();
    dwell.pause();
    EXPECT_EQ(dwell.remainingAtMark(), 4);
    EXPECT_EQ(dwell.fractionRemaining(), 1) << "the value at the last mark";
    EXPECT_FALSE(scheduler->fire());
    EXPECT_EQ(elapsed, 0);
}

TEST_F(UpdatedDwell, BeginWhilePausedRunsTheFullNewLengthAndDropsTheOldAction) {
    int old = 0;
    dwell.begin(8, [&] { ++old; });
    clock = 101;
    dwell.pause();
    // Starts running at once with its own 4 seconds, neither paused nor with the 7 left of the old
    // dwell.
    dwell.begin(4, [this] { ++elapsed; });
    EXPECT_TRUE(dwell.isRunning());
    EXPECT_EQ(scheduler->pendingDelay(), 4.0);
    scheduler->fire();
    EXPECT_EQ(old, 0);
    EXPECT_EQ(elapsed, 1);
}

TEST_F(UpdatedDwell, PausingPastTheEndLeavesZeroAndAnElapseActionMayBeginAgain) {
    dwell.begin(2, [this] {
        ++elapsed;
        // The dwell has to finish its own bookkeeping before it calls the action; done afterwards,
        // it would wipe out the countdown begun here.
        dwell.begin(3, [this] { ++elapsed; });
    });
    // Five seconds into a 2 second dwell that has not fired: 2 - 5 is -3, which is held at 0, so
    // the resume schedules without delay.
    clock = 105;
    dwell.pause();
    EXPECT_EQ(dwell.remainingAtMark(), 0);
    dwell.resume();
    EXPECT_EQ(scheduler->pendingDelay(), 0.0);
    scheduler->fire();
    EXPECT_EQ(elapsed, 1);
    EXPECT_EQ(scheduler->pendingDelay(), 3.0) << "the new dwell stays armed";
    scheduler->fire();
    EXPECT_EQ(elapsed, 2);
}

TEST_F(UpdatedDwell, ANonPositiveLengthHasNoFractionLeft) {
    dwell.begin(0, [this] { ++elapsed; });
    // Dividing what is left by the length would be 0 / 0 here, so a length of zero or less has to
    // be handled before the division.
    EXPECT_EQ(dwell.fractionRemaining(), 0);
    EXPECT_EQ(elapsed, 0) << "never inside begin";
    dwell.begin(-3, [this] { ++elapsed; });
    EXPECT_EQ(dwell.fractionRemaining(), 0);
}

TEST(UpdatedDwellLifetime, TheSchedulersActionDoesNothingOnceTheDwellIsGone) {
    auto scheduler = std::make_shared<ManualHaloDelayScheduler>();
    int elapsed = 0;
    {
        HaloUpdatedDwell dwell(scheduler, [] { return 0.0; });
        dwell.begin(1, [&] { ++elapsed; });
    }
    // The result of `fire` is not checked: the action may have been cancelled with the dwell or
    // may find it gone, as long as it does not run.
    scheduler->fire();
    EXPECT_EQ(elapsed, 0);
}

TEST(UpdatedDwellOnTheRealScheduler, RunsItsActionOnTheSteadyClock) {
    auto scheduler = std::make_shared<DispatchHaloDelayScheduler>();
    HaloUpdatedDwell dwell(scheduler);
    bool elapsed = false;
    dwell.begin(0.02, [&] { elapsed = true; });
    EXPECT_GT(dwell.fractionRemaining(), 0);
    EXPECT_TRUE(waitUntil([&] { return elapsed; }));
    EXPECT_EQ(dwell.fractionRemaining(), 0);
}

}  // namespace
}  // namespace ruzovired
