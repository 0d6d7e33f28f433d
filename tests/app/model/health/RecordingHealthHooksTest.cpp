/*
 * Drives the health hooks from the health runtime's state changes to the scripted model, the event
 * log and the notice hooks. State changes are posted to the main executor, while notices are
 * placed and withdrawn on the background one, with placement results coming back to main to be
 * logged. Both executors are manual, so a test drains one of them to stop halfway and see where a
 * step runs, or settles both to see the outcome. The fixture's doubles are shared with the hooks,
 * so changes made to the model, its hooks or the uptime after building still take effect.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagnostics/EventLogRelay.h"
#include "diagnostics/RecordingEventLog.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedRecordingHealthModel.h"
#include "model/health/RecordingHealthHooks.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualExecutor.h"
#include "support/doubles/ManualHealthTickScheduler.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;
using Reasons = std::vector<HealthReason>;

// The health hooks on their own, over a scripted model and a real health runtime whose state the
// test sets, with executors the test drains and a level clock it moves.
class RecordingHealthHooksTest : public ::testing::Test {
  protected:
    // The hooks log through the relay, and what they log lands in this recording log, which
    // placements() reads back.
    RecordingHealthHooksTest() { eventLog->attach(events); }

    // Each call returns a fresh struct over the same shared doubles, so a test can drop a
    // collaborator from its copy and leave the fixture intact. The clock lambda reads the
    // fixture's uptime at the time of the call, not at building.
    RecordingHealthHooks::Dependencies dependencies() {
        return RecordingHealthHooks::Dependencies{.mainExecutor = main,
                                                  .background = background,
                                                  .flows = flows,
                                                  .eventLog = eventLog,
                                                  .healthRuntime = health,
                                                  .uptimeSeconds = [this] { return uptime; }};
    }
    std::shared_ptr<RecordingHealthHooks> build() { return build(dependencies()); }
    // Installs the hooks as well as constructing them; a test that checks the constructor alone
    // bypasses this helper.
    std::shared_ptr<RecordingHealthHooks> build(RecordingHealthHooks::Dependencies deps) {
        auto hooks = std::make_shared<RecordingHealthHooks>(std::move(deps), model);
        hooks->install();
        return hooks;
    }
    void settle() {
        // The sum makes both executors drain in each pass, where a short-circuiting test could
        // skip one. Work crosses between them, as when a worker's result is posted back to main,
        // so the loop ends only after a pass in which neither ran anything.
        while (background->drain() + main->drain() > 0) {
        }
    }
    RecordingHealth& state() { return *health->health(); }
    // The notice placements logged; the health's own events share the log.
    std::vector<LogEvent> placements() const {
        // A sample event supplies the kind to filter by. Its notice kind and result don't matter:
        // the filter built from bothSilent also finds silentMe placements.
        const auto kind =
            LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent, NoticeResult::posted).kind();
        std::vector<LogEvent> placed;
        for (const auto& event : events->events()) {
            if (event.kind() == kind)
                placed.push_back(event);
        }
        return placed;
    }

    // Two separate executors let a test drain main alone and show that a blocking step is still
    // waiting on the worker.
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<EventLogRelay> eventLog = std::make_shared<EventLogRelay>();
    std::shared_ptr<RecordingEventLog> events = std::make_shared<RecordingEventLog>();
    // The runtime has its own manual clock and tick scheduler, so moving uptime affects the level
    // throttle and not the health timing.
    std::shared_ptr<RecordingHealthRuntime> health = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<ManualHealthClock>(0), std::make_shared<ManualHealthTickScheduler>(), 0.1);
    ScriptedRecordingHealthModel model;
    // Seconds, as the level throttle reads them; a test adds to it to let time pass.
    double uptime = 100;
};

// Every dependency but the health runtime is required. The table removes one at a time from an
// otherwise complete set, so a throw can be put down to the one that is absent.
TEST_F(RecordingHealthHooksTest, BuildingWithoutACollaboratorIsRefused) {
    const struct {
        const char* name;
        void (*drop)(RecordingHealthHooks::Dependencies&);
    } cases[] = {
        {"main executor", [](RecordingHealthHooks::Dependencies& d) { d.mainExecutor.reset(); }},
        {"worker", [](RecordingHealthHooks::Dependencies& d) { d.background.reset(); }},
        {"model's operations", [](RecordingHealthHooks::Dependencies& d) { d.flows.reset(); }},
        {"event log", [](RecordingHealthHooks::Dependencies& d) { d.eventLog.reset(); }},
        {"clock", [](RecordingHealthHooks::Dependencies& d) { d.uptimeSeconds = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.drop(deps);
        // Constructed directly, so the exception has to come from the constructor and not from
        // install().
        EXPECT_THROW(RecordingHealthHooks(std::move(deps), model), std::invalid_argument);
    }
    auto withoutHealth = dependencies();
    withoutHealth.healthRuntime.reset();
    const auto hooks = build(std::move(withoutHealth));
    // Without a runtime both calls must return quietly. The state checked next belongs to the
    // fixture's runtime, which these hooks were not given.
    hooks->applyReason(HealthReason::notificationPermissionMissing, true);
    hooks->syncExternalReasons();
    EXPECT_TRUE(state().state().is<RecordingHealthState::Idle>()) << "no runtime, no reason applied";
}

TEST_F(RecordingHealthHooksTest, AStateReachesTheModelOnTheMainThreadAndOnlyANewPanelMovesThePill) {
    const auto hooks = build();
    state().goRecording(5, {});
    EXPECT_EQ(model.state, MenuBarState::idle) << "posted, not applied on the runtime's thread";
    settle();
    EXPECT_EQ(model.state, MenuBarState::recording);
    EXPECT_TRUE(std::holds_alternative<PanelState::Recording>(model.panelState.kind));
    EXPECT_EQ(model.calls, (Calls{"pill"}));

    model.calls.clear();
    // Called directly on the test's thread, so no settle is needed before looking at the calls.
    // The panel equals the one already shown, and the pill stays where it is.
    hooks->stateDidChange(state().state());
    EXPECT_TRUE(model.calls.empty()) << "the same panel again changes nothing";

    // The organisation's block has its own menu bar state, killSwitch. The order of the calls
    // matters too: the meters are cleared before the pill moves.
    state().goProblem({HealthReason::recordingDisabledByOrg});
    settle();
    EXPECT_EQ(model.state, MenuBarState::killSwitch);
    EXPECT_EQ(model.calls, (Calls{"no meters", "pill"})) << "a panel that records no more clears the meters";
}

TEST_F(RecordingHealthHooksTest, LevelsFeedTheMetersOnlyWhileRecordingAndAtMostTwentyTimesASecond) {
    const auto hooks = build();
    const ChannelLevelSnapshot loud{0.5f, 0.25f, true};
    hooks->levelsDidArrive(loud);
    EXPECT_FALSE(model.meterReadings) << "an idle panel shows no meters";

    state().goRecording(1, {});
    settle();
    // Drops the pill call made by the change to recording, so the final expectation counts meter
    // updates alone.
    model.calls.clear();
    hooks->levelsDidArrive(loud);
    ASSERT_TRUE(model.meterReadings);
    // Twenty a second means one update per 0.05 s. At 0.01 s after the first, the different
    // reading is dropped by the throttle; at 0.11 s the throttle is open, but the reading equals
    // the last one shown. One "meters" call remains out of three arrivals.
    uptime += 0.01;
    hooks->levelsDidArrive(ChannelLevelSnapshot{0.1f, 0.1f, true});
    uptime += 0.1;
    hooks->levelsDidArrive(loud);
    EXPECT_EQ(model.calls, (Calls{"meters"})) << "throttled, then the same readings again";
}

TEST_F(RecordingHealthHooksTest, ANewlySilentChannelIsPlacedOnAWorkerAndItsResultLogged) {
    std::vector<SilentChannelAlert> placed;
    model.hooks.placeSilentChannelNotice = [&](const SilentChannelAlert& alert) {
        placed.push_back(alert);
        return NoticeResult::posted;
    };
    const auto hooks = build();
    state().goRecording(1, {HealthReason::micChannelSilent});
    // Draining main alone applies the state and hands the placement to the worker, where it has to
    // wait.
    main->drain();
    EXPECT_TRUE(placed.empty()) << "the notice blocks: placed on the worker";
    settle();
    ASSERT_EQ(placed.size(), 1u);
    // The microphone's silence maps to the "me" channel, and the logged notice kind follows it as
    // silentMe.
    EXPECT_EQ(placed.front().channel, SilentChannelAlert::Channel::me);
    EXPECT_EQ(placements(), std::vector<LogEvent>{LogEvent::noticePlaced(LogEvent::NoticeKind::silentMe,
                                                                         NoticeResult::posted)});

    // The reason was already there in the previous state, so the channel is not newly silent even
    // though the recording state was entered again.
    state().goRecording(2, {HealthReason::micChannelSilent});
    settle();
    EXPECT_EQ(placed.size(), 1u) << "the same silence is announced once";
}

TEST_F(RecordingHealthHooksTest, ASilenceWithoutItsHookIsNotAnnouncedLater) {
    const auto hooks = build();
    // The silence is first seen here, while no hook is set. It counts as seen all the same, so
    // setting the hook afterwards and repeating the reason places nothing.
    state().goRecording(1, {HealthReason::systemChannelSilent});
    settle();
    std::vector<SilentChannelAlert> placed;
    model.hooks.placeSilentChannelNotice = [&](const SilentChannelAlert& alert) {
        placed.push_back(alert);
        return NoticeResult::posted;
    };
    state().goRecording(2, {HealthReason::systemChannelSilent});
    settle();
    EXPECT_TRUE(placed.empty());
    // A channel's silence without a hook leaves no failed placement in the log, unlike the
    // escalation for both channels.
    EXPECT_TRUE(placements().empty());
}

TEST_F(RecordingHealthHooksTest, BothChannelsSilentPlaceTheEscalationOrLogItsFailureAtOnce) {
    const auto hooks = build();
    const BothSilentEscalation escalation{.minutes = 3, .episode = 1, .session = 4};
    // With no hook there is nothing to hand to the worker, so the failure is logged within the
    // call and is visible without draining.
    hooks->announceBothSilence(escalation);
    EXPECT_EQ(placements(), std::vector<LogEvent>{LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent,
                                                                         NoticeResult::failed)});
    events->clear();

    std::vector<BothSilentEscalation> placed;
    model.hooks.placeBothSilentNotice = [&](const BothSilentEscalation& each) {
        placed.push_back(each);
        return NoticeResult::noPermission;
    };
    hooks->announceBothSilence(escalation);
    // With a hook set, the log stays empty until the worker has placed the notice and main has
    // taken its answer.
    EXPECT_TRUE(placements().empty());
    settle();
    EXPECT_EQ(placed, std::vector<BothSilentEscalation>{escalation});
    // The hook's own answer is logged unchanged: noPermission is not folded into failed.
    EXPECT_EQ(placements(), std::vector<LogEvent>{LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent,
                                                                         NoticeResult::noPermission)});
}

TEST_F(RecordingHealthHooksTest, APlacementAnsweredAfterTheFlowIsGoneIsNotLogged) {
    model.hooks.placeBothSilentNotice = [](const BothSilentEscalation&) { return NoticeResult::posted; };
    auto hooks = build();
    hooks->announceBothSilence(BothSilentEscalation{.minutes = 3, .episode = 1, .session = 1});
    // The order of these three steps is the test. The worker places the notice and queues its
    // answer on main, the last owner held here lets go, and then main runs the answer. Settling
    // instead would log it before the hooks were gone.
    background->drain();
    hooks.reset();
    main->drain();
    EXPECT_TRUE(placements().empty());
}

TEST_F(RecordingHealthHooksTest, TheEndOfASessionWithdrawsTheSilenceNoticesWhenItCan) {
    std::vector<std::string> withdrawn;
    const auto hooks = build();
    // This first session ends without a withdrawal hook, which has to pass quietly.
    health->sessionDidStart(std::nullopt, false);
    health->sessionDidEnd();
    settle();
    EXPECT_TRUE(withdrawn.empty()) << "no hook: nothing to withdraw through";

    model.hooks.withdrawBothSilentNotices = [&](const std::string& prefix) { withdrawn.push_back(prefix); };
    health->sessionDidStart(std::nullopt, false);
    health->sessionDidEnd();
    // Main alone is drained first, to show that the withdrawal does not run there.
    main->drain();
    EXPECT_TRUE(withdrawn.empty()) << "withdrawn on the worker";
    settle();
    // One call with an identifier prefix is expected, not one call per notice placed.
    EXPECT_EQ(withdrawn, std::vector<std::string>{"orvik.health.bothSilent."});
}

TEST_F(RecordingHealthHooksTest, ARunawayRecordingStopsAndIsReportedOnlyOnceTheStopsAreDone) {
    const auto hooks = build();
    // The model has no item yet, so the call must neither request a stop nor queue a report.
    hooks->autoStopRunaway();
    EXPECT_TRUE(flows->calls.empty()) << "no recording, nothing to stop";
    EXPECT_TRUE(model.afterStops.empty());

    const Uuid item = *Uuid::parse("1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F");
    model.itemId = item;
    std::vector<bool> noticed;
    model.hooks.placeRunawayStopNotice = [&](bool kept) { noticed.push_back(kept); };
    hooks->autoStopRunaway();
    EXPECT_EQ(flows->calls, Calls{"stopRecording runaway"});
    EXPECT_FALSE(model.lastError) << "said once the stop is done";
    // The report waits in the model's list of callbacks to run after the stops. The test runs it
    // by hand, in place of the model finishing the stop.
    ASSERT_EQ(model.afterStops.size(), 1u);
    // The item becomes finalized after the stop was requested and before the callback runs. That
    // makes the message say the audio was kept and passes true to the notice hook.
    model.finalized.insert(item);
    model.afterStops.front()();
    EXPECT_EQ(model.lastError, "Recording stopped automatically after 8 hours — the audio was kept.");
    EXPECT_TRUE(noticed.empty()) << "the notice is placed on the worker";
    settle();
    EXPECT_EQ(noticed, std::vector<bool>{true});
}

// Each row sets a state, then adds or removes the permission reason. With {diskLow} recording,
// adding gives {diskLow, notificationPermissionMissing}: the new reason goes last. Removing the
// sole reason of a problem returns to idle, while removing one of two keeps the problem.
TEST_F(RecordingHealthHooksTest, AnOutsideReasonIsMergedIntoEveryStateItCanJoin) {
    const struct {
        const char* name;
        std::function<void(RecordingHealth&)> go;
        bool present;
        Reasons reasons;
        bool idle;
    } cases[] = {
        {"idle gains a problem",
         [](RecordingHealth& h) { h.goIdle(); },
         true,
         {HealthReason::notificationPermissionMissing},
         false},
        {"idle loses nothing", [](RecordingHealth& h) { h.goIdle(); }, false, {}, true},
        {"a recording keeps its reasons in order",
         [](RecordingHealth& h) { h.goRecording(3, {HealthReason::diskLow}); },
         true,
         {HealthReason::diskLow, HealthReason::notificationPermissionMissing},
         false},
        {"the last problem gone leaves idle",
         [](RecordingHealth& h) { h.goProblem({HealthReason::notificationPermissionMissing}); },
         false,
         {},
         true},
        {"a problem keeps the others",
         [](RecordingHealth& h) {
             h.goProblem({HealthReason::diskExhausted, HealthReason::notificationPermissionMissing});
         },
         false,
         {HealthReason::diskExhausted},
         false},
    };
    const auto hooks = build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hooks and the runtime carry over between rows, so each row begins by setting its own
        // state over what the last one left.
        c.go(state());
        hooks->applyReason(HealthReason::notificationPermissionMissing, c.present);
        // Applied twice on purpose: a second add must not duplicate the reason, and a second
        // removal must change nothing.
        hooks->applyReason(HealthReason::notificationPermissionMissing, c.present);
        EXPECT_EQ(state().state().reasons(), c.reasons);
        // Checked apart from the reasons because an empty list does not prove idle: a recording
        // can have no reasons either.
        EXPECT_EQ(state().state().is<RecordingHealthState::Idle>(), c.idle);
    }
}

TEST_F(RecordingHealthHooksTest, TheKillSwitchAndAnExpiredSignInAreTheMonitorsOutsideReasons) {
    const struct {
        const char* name;
        bool killSwitch;
        bool expired;
        Reasons reasons;
    } cases[] = {
        {"neither", false, false, {}},
        {"the kill switch", true, false, {HealthReason::recordingDisabledByOrg}},
        {"an expired sign-in", false, true, {HealthReason::repairRequired}},
        {"both, in their order",
         true,
         true,
         {HealthReason::recordingDisabledByOrg, HealthReason::repairRequired}},
    };
    const auto hooks = build();
    health->sessionDidStart(std::nullopt, false);
    // All rows run in one session, so a cleared flag must take its reason away. Going from the
    // kill switch row to the expired one leaves repairRequired alone, and with both set the kill
    // switch comes first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.killSwitch = c.killSwitch;
        model.expired = c.expired;
        hooks->syncExternalReasons();
        EXPECT_EQ(state().state().reasons(), c.reasons);
    }
}

}  // namespace
}  // namespace ruzovired::testing
