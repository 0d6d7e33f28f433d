/*
 * Drives the polling flow through fake pollers and wake signals whose callbacks the tests fire by
 * hand. What a fake reports is posted to the main executor, and the flow turns it into calls on
 * the model's operations, which are noted as strings and compared. Poll requests and the stopping
 * of old pollers go through the background executor. Because both queues are drained by hand, a
 * test can restart, stop or destroy the flow while callbacks are still waiting, and check that the
 * stale ones are dropped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/doubles/ModelFakes.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedMeetingPollingModel.h"
#include "model/polling/MeetingPollingFlow.h"
#include "support/Url.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;
using Outcome = MeetingPoller::PollOutcome;
using Pollers = std::vector<std::shared_ptr<FakeMeetingPolling>>;
using Signals = std::vector<std::shared_ptr<FakeRealtimeWaking>>;

// The polling on its own, over a scripted model: pollers and wakeSignals that reach no server,
// executors drained by hand and a clock the test moves.
class MeetingPollingFlowTest : public ::testing::Test {
  protected:
    // Destroys the flow first, then runs what is still queued while the executors, the model and
    // the fakes are alive. Left to the members' own destruction, that leftover work would not run
    // under these conditions.
    ~MeetingPollingFlowTest() override {
        flow.reset();
        background->drain();
        main->drain();
    }

    MeetingPollingFlow::Dependencies dependencies() {
        // The clock and the silence reading are lambdas over the fixture, so a test changes
        // clockNow or silence after the flow is built and the flow sees the new value at its next
        // call. Each factory appends the fakes it makes to its shared list, so back() is the
        // newest.
        return MeetingPollingFlow::Dependencies{.mainExecutor = main,
                                                .background = background,
                                                .flows = flows,
                                                .now = [this] { return clockNow; },
                                                .makePoller = FakeMeetingPolling::factory(pollers),
                                                .makeRealtime = FakeRealtimeWaking::factory(wakeSignals),
                                                .callSilence = [this] { return silence; }};
    }

    // Builds a new flow in place of any earlier one, so no poll in flight carries over from one
    // case to the next.
    MeetingPollingFlow& started() {
        flow = std::make_shared<MeetingPollingFlow>(dependencies(), model);
        flow->start(nullptr, "/tmp", wiring());
        return *flow;
    }

    static RealtimeWiring wiring() {
        return RealtimeWiring{*Url::parse("wss://127.0.0.1:9/realtime/v1/websocket"), {}, {}};
    }

    void settle() {
        while (background->drain() + main->drain() > 0) {
        }
    }

    static RuzoviredMeeting meeting(const std::string& id) {
        RuzoviredMeeting planned;
        planned.externalId = id;
        return planned;
    }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<Pollers> pollers = std::make_shared<Pollers>();
    std::shared_ptr<Signals> wakeSignals = std::make_shared<Signals>();
    MeetingPollingFlow::CallSilence silence;
    MeetingPollingFlow::Instant clockNow{std::chrono::seconds(1'000'000)};
    ScriptedMeetingPollingModel model;
    std::shared_ptr<MeetingPollingFlow> flow;
};

TEST_F(MeetingPollingFlowTest, BuildingWithoutACollaboratorIsRefused) {
    const struct {
        const char* name;
        void (*drop)(MeetingPollingFlow::Dependencies&);
    } cases[] = {
        {"main executor", [](MeetingPollingFlow::Dependencies& d) { d.mainExecutor.reset(); }},
        {"background executor", [](MeetingPollingFlow::Dependencies& d) { d.background.reset(); }},
        {"model's operations", [](MeetingPollingFlow::Dependencies& d) { d.flows.reset(); }},
        {"clock", [](MeetingPollingFlow::Dependencies& d) { d.now = nullptr; }},
        {"poller factory", [](MeetingPollingFlow::Dependencies& d) { d.makePoller = nullptr; }},
        {"silence reading", [](MeetingPollingFlow::Dependencies& d) { d.callSilence = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(MeetingPollingFlow(std::move(deps), model), std::invalid_argument);
    }
    // The wake signal is the one collaborator that may be missing; the flow is then built without
    // it.
    auto withoutSignal = dependencies();
    withoutSignal.makeRealtime = nullptr;
    EXPECT_NO_THROW(MeetingPollingFlow(std::move(withoutSignal), model)) << "the signal is optional";
}

TEST_F(MeetingPollingFlowTest, OnlyTheCurrentPollersOutcomesReachTheModel) {
    auto& polling = started();
    ASSERT_EQ(pollers->size(), 1u);
    ASSERT_EQ(wakeSignals->size(), 1u);
    EXPECT_EQ(pollers->front()->starts, 1);
    EXPECT_EQ(wakeSignals->front()->starts, 1);
    const auto old = pollers->front();
    // Posted while this poller is still current, but the main executor is not drained until after
    // the restart. The flow therefore has to compare pollers when the outcome is applied, not when
    // it is reported.
    old->onOutcome(Outcome{Outcome::Polled{1}});

    polling.start(nullptr, "/tmp", std::nullopt);
    old->onOutcome(Outcome{Outcome::Failed{"late"}});
    pollers->back()->onOutcome(Outcome{Outcome::SkippedRepairRequired{}});
    settle();

    EXPECT_EQ(flows->calls, (Calls{"applyPollOutcome skippedRepair"}))
        << "the old poller's outcomes, even one posted before the restart, are dropped";
    EXPECT_EQ(old->stops, 1);
    EXPECT_EQ(wakeSignals->front()->stops, 1);
    EXPECT_EQ(polling.generation(), 2);
    EXPECT_EQ(wakeSignals->size(), 1u) << "no wiring, no new signal";
    EXPECT_FALSE(polling.realtimeWake());
}

TEST_F(MeetingPollingFlowTest, AStoppedPollerLetsGoOfItsCacheAtOnceAndItsOutcomesAreDropped) {
    auto& polling = started();
    const auto poller = pollers->front();
    polling.requestImmediatePoll();
    ASSERT_TRUE(polling.wakePollInFlight());

    polling.stop();
    // Dropping the cache happens inside stop itself, while the poller's own stop waits for the
    // worker. Between the two, the old poller exists but is no longer the flow's poller, and what
    // it reports is ignored.
    EXPECT_EQ(poller->cacheDrops, 1);
    EXPECT_EQ(poller->stops, 0) << "the stop waits for the poll in flight, so it runs on a worker";
    EXPECT_FALSE(polling.wakePollInFlight());
    poller->onOutcome(Outcome{Outcome::Polled{1}});
    settle();

    EXPECT_EQ(poller->stops, 1);
    EXPECT_EQ(wakeSignals->front()->stops, 1);
    EXPECT_TRUE(flows->calls.empty());
    EXPECT_FALSE(polling.poller());
}

TEST_F(MeetingPollingFlowTest, AFlowThatGoesStopsItsPollerAndSignalOnTheSpot) {
    started();
    const auto poller = pollers->front();
    const auto signal = wakeSignals->front();
    poller->onOutcome(Outcome{Outcome::Polled{1}});
    signal->onPing();

    flow.reset();
    // Unlike stop, which hands the poller to a worker, destruction stops both before it returns.
    // The counts are read before any executor is drained.
    EXPECT_EQ(poller->stops, 1);
    EXPECT_EQ(signal->stops, 1);
    settle();
    EXPECT_TRUE(flows->calls.empty());
    EXPECT_EQ(poller->wakes, 0) << "the ping posted before the end asks for nothing";
}

TEST_F(MeetingPollingFlowTest, AnImmediatePollCoversTheRequestsOfItsFirstThirtySeconds) {
    const struct {
        const char* name;
        double secondRequestAfter;
        int wakes;
    } cases[] = {
        {"29 s later: covered", 29, 1},
        {"exactly 30 s later: a new poll", 30, 2},
    };
    // Both requests are made before anything is drained, so the first poll is still in flight when
    // the second arrives. At 29 s the second adds nothing and the poller is woken once; at 30 s
    // the window has closed and it is woken twice. Even then a single outcome is applied, because
    // the first attempt has been superseded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pollers->clear();
        flows->calls.clear();
        auto& polling = started();
        polling.requestImmediatePoll();
        // The case holds fractional seconds as a double, which does not convert implicitly to the
        // clock's integer ticks.
        clockNow += std::chrono::duration_cast<MeetingPollingFlow::Instant::duration>(
            std::chrono::duration<double>(c.secondRequestAfter));
        polling.requestImmediatePoll();
        settle();
        EXPECT_EQ(pollers->front()->wakes, c.wakes);
        EXPECT_EQ(flows->calls, (Calls{"applyPollOutcome polled"})) << "only the latest attempt is applied";
        EXPECT_FALSE(polling.wakePollInFlight());
    }
}

TEST_F(MeetingPollingFlowTest, WithoutAPollerAnImmediatePollIsNotLeftInFlight) {
    flow = std::make_shared<MeetingPollingFlow>(dependencies(), model);
    // The flow was built but not started, so there is no poller. If the request were marked in
    // flight anyway, later ones would count as covered by a poll that does not exist.
    flow->requestImmediatePoll();
    EXPECT_FALSE(flow->wakePollInFlight());
    EXPECT_EQ(background->pending(), 0u);
}

TEST_F(MeetingPollingFlowTest, TheSignalsPingAndJoinAndTheSystemsWakeEachAskForAPoll) {
    auto& polling = started();
    // The clock stands still for the whole test, yet three requests give three wakes. Each settle
    // finishes the poll in flight, so the thirty-second window covers requests made during an
    // unfinished poll, not those that follow a finished one.
    wakeSignals->front()->onSubscribed();
    settle();
    wakeSignals->front()->onPing();
    settle();
    polling.systemDidWake();
    settle();
    EXPECT_EQ(pollers->front()->wakes, 3);
    EXPECT_EQ(wakeSignals->front()->reconnects, 1);
    EXPECT_EQ(flows->count("applyPollOutcome polled"), 3u);

    polling.systemWillSleep();
    // Read without draining: the pending stop is settled inside the call, before the machine can
    // go to sleep.
    EXPECT_EQ(flows->calls.back(), "finishPendingAutoStop");
}

TEST_F(MeetingPollingFlowTest, AStartingMeetingIsRecordedSkippedOrLeftAlone) {
    const struct {
        const char* name;
        std::optional<std::string> recording;
        std::optional<std::string> starting;
        // The never policy skips a meeting only while it is undecided. With m-1 in the decided set
        // the request goes ahead, and a meeting that is already starting is left alone even under
        // never, so that check comes before the policy.
        bool never;
        bool decided;
        Calls calls;
    } cases[] = {
        {"asked about", std::nullopt, std::nullopt, false, false, {"recordRequested m-1"}},
        {"never policy, undecided", std::nullopt, std::nullopt, true, false, {"skipMeeting m-1"}},
        {"never policy, answered", std::nullopt, std::nullopt, true, true, {"recordRequested m-1"}},
        {"another meeting records", "m-2", std::nullopt, false, false, {"recordRequested m-1"}},
        {"already recording", "m-1", std::nullopt, false, false, {}},
        {"already starting", std::nullopt, "m-1", true, false, {}},
    };
    started();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One flow serves all the cases, so the noted calls are cleared and the model's state is
        // set anew before each event.
        flows->calls.clear();
        model.recording = c.recording;
        model.starting = c.starting;
        model.startPolicy = c.never ? MeetingStartPolicy::never : MeetingStartPolicy::ask;
        model.decided = c.decided ? std::set<std::string>{"m-1"} : std::set<std::string>{};
        pollers->front()->onEvent(MeetingDetectionEvent::meetingStarting(meeting("m-1")));
        settle();
        EXPECT_EQ(flows->calls, c.calls);
    }
}

TEST_F(MeetingPollingFlowTest, AnEndedMeetingStopsOnlyItsOwnRecordingAndOnlyWhenAskedTo) {
    const struct {
        const char* name;
        std::optional<std::string> recording;
        bool stopAtEnd;
        // The first value says whether a call was seen, the second how many seconds of silence
        // were measured. With {false, 180.0} the recording stops by itself; with {true, 180.0} the
        // same silence only brings up the card that offers to stop.
        MeetingPollingFlow::CallSilence silence;
        Calls calls;
    } cases[] = {
        {"silent for 180 s", "m-1", true, {false, 180.0}, {"autoStopRecording meetingOver"}},
        {"a call was seen", "m-1", true, {true, 180.0}, {"showHaloStopCard"}},
        {"stopping at the end turned off", "m-1", false, {false, 180.0}, {}},
        {"another meeting records", "m-2", true, {false, 180.0}, {}},
        {"nothing records", std::nullopt, true, {false, 180.0}, {}},
    };
    started();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flows->calls.clear();
        model.recording = c.recording;
        model.stopAtEnd = c.stopAtEnd;
        // Set before the event is fired, because the flow asks for the reading while it handles
        // the end of the meeting.
        silence = c.silence;
        pollers->front()->onEvent(MeetingDetectionEvent::meetingEnded("m-1"));
        settle();
        EXPECT_EQ(flows->calls, c.calls);
    }
}

}  // namespace
}  // namespace ruzovired::testing
