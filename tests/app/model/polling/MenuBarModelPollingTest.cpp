/*
 * Checks polling as wired into the whole model, with fake pollers, fake wake signals and a clock
 * the tests advance. Fired callbacks wait on the main executor and polls on the background one,
 * and draining them separately shows how many polls are queued before any runs. Other tests call
 * the flow's start and end handlers directly and compare the operations they ask for. The last one
 * follows poll outcomes into the feed monitor.
 */
#include "app/model/ModelTestFixture.h"
#include "library/model/MeetingsFeedMonitor.h"
#include "model/ModelFlowMap.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/polling/MeetingPollingFlow.h"
#include "model/polling/PollOutcomes.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelPolling : public ModelTestFixture {
  protected:
    // The start-up replays run first: what follows counts only the polls.
    MenuBarModel& buildPaired() { return buildPairedAndSettled(); }
    // Drains the main executor but not the background one, so a poll the ping asked for stays
    // queued and can be counted through pending().
    void ping(std::size_t signal = 0) {
        wakeSignals->at(signal)->onPing();
        main->drain();
    }
};

TEST_F(MenuBarModelPolling, PingsWithinThirtySecondsOfAnImmediatePollShareIt) {
    auto& built = buildPaired();
    ping();
    advanceClock(10);
    ping();
    EXPECT_EQ(background->pending(), 1u) << "the second ping is covered by the first poll";
    EXPECT_TRUE(built.flowMap().polling().wakePollInFlight());

    // 10 s and 21 s add up to 31 s since the first ping. The second ping did not move the window,
    // which still counts from the poll that opened it; otherwise this third one, 21 s after it,
    // would be covered too.
    advanceClock(21);
    ping();
    EXPECT_EQ(background->pending(), 2u) << "31 s after the first, a ping starts another poll";

    background->drain();
    EXPECT_EQ(pollers->front()->wakes, 2);
    main->drain();
    EXPECT_EQ(flows->count("applyPollOutcome polled"), 1u) << "only the latest attempt is applied";
    EXPECT_FALSE(built.flowMap().polling().wakePollInFlight());
}

TEST_F(MenuBarModelPolling, AJoinedChannelAsksForOneImmediatePoll) {
    buildPaired();
    // Three drains follow the chain: the main thread takes the callback and queues the poll, the
    // worker wakes the poller, and the main thread applies the outcome.
    wakeSignals->front()->onSubscribed();
    main->drain();
    background->drain();
    main->drain();
    EXPECT_EQ(pollers->front()->wakes, 1);
    EXPECT_EQ(flows->count("applyPollOutcome polled"), 1u);
}

TEST_F(MenuBarModelPolling, AfterPollingStartsAgainTheOldPollerAndSignalChangeNothing) {
    auto& built = buildPaired();
    const auto oldPoller = pollers->front();
    const auto oldSignal = wakeSignals->front();
    built.flowMap().polling().start(
        nullptr, built.flowMap().recordingsFolderFlow().stateRoot(),
        RealtimeWiring{*Url::parse("wss://127.0.0.1:9/realtime/v1/websocket"), {}, {}});

    oldPoller->onOutcome(MeetingPoller::PollOutcome{MeetingPoller::PollOutcome::Polled{3}});
    oldPoller->onEvent(MeetingDetectionEvent::meetingEnded("m-1"));
    oldSignal->onPing();
    main->drain();
    EXPECT_TRUE(flows->calls.empty());
    // Both pending tasks are stops. Had the old signal's ping been accepted, a third task would be
    // waiting here.
    EXPECT_EQ(background->pending(), 2u) << "the old poller and signal are being stopped";
    background->drain();
    EXPECT_EQ(oldPoller->stops, 1);
    EXPECT_EQ(oldSignal->stops, 1);
    EXPECT_EQ(pollers->size(), 2u);
    EXPECT_EQ(built.flowMap().polling().generation(), 2);

    pollers->back()->onOutcome(MeetingPoller::PollOutcome{MeetingPoller::PollOutcome::Polled{3}});
    main->drain();
    EXPECT_EQ(flows->count("applyPollOutcome polled"), 1u);
}

TEST_F(MenuBarModelPolling, AnImmediatePollWhosePollerWasReplacedIsDropped) {
    auto& built = buildPaired();
    // The request is still queued when the restart replaces its poller, so it belongs to an
    // earlier generation by the time the worker runs it, and no outcome is applied.
    built.flowMap().polling().requestImmediatePoll();
    built.flowMap().polling().start(nullptr, built.flowMap().recordingsFolderFlow().stateRoot(),
                                    std::nullopt);
    background->drain();
    main->drain();
    EXPECT_EQ(flows->count("applyPollOutcome polled"), 0u);
}

TEST_F(MenuBarModelPolling, TheSystemWakeRedialsAndPollsAndSleepSettlesAPendingAutoStop) {
    auto& built = buildPaired();
    built.flowMap().polling().systemDidWake();
    background->drain();
    EXPECT_EQ(wakeSignals->front()->reconnects, 1);
    EXPECT_EQ(pollers->front()->wakes, 1);

    built.flowMap().polling().systemWillSleep();
    EXPECT_EQ(flows->count("finishPendingAutoStop"), 1u);
}

struct MeetingEndCase {
    const char* name;
    ModelDependencies::CallSilence silence;
    std::string expected;
};

TEST_F(MenuBarModelPolling, AMeetingThatEndsInSilenceStopsItsRecordingOtherwiseTheHaloOffersTo) {
    auto& built = buildPaired();
    // The limit is inclusive: 180 s stops the recording and 179 s does not. A missing reading
    // counts as no proof of silence, and a call that was seen outweighs even 600 s, so in doubt
    // the user is asked.
    const std::vector<MeetingEndCase> cases = {
        {"180 s of silence, no call", {false, 180.0}, "autoStopRecording meetingOver"},
        {"179 s of silence", {false, 179.0}, "showHaloStopCard"},
        {"no silence reading", {false, std::nullopt}, "showHaloStopCard"},
        {"a call was seen", {true, 600.0}, "showHaloStopCard"},
    };
    // Set once for all cases, because the recorded operations only note the call and leave the
    // meeting marked as recording.
    built.setRecordingMeetingId("m-1");
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.name);
        flows->calls.clear();
        silence = ending.silence;
        built.flowMap().polling().meetingDidEnd("m-1");
        EXPECT_EQ(flows->calls, std::vector<std::string>{ending.expected});
    }
    flows->calls.clear();
    // Another meeting ends while stopping at the end is still on, so here the id alone must
    // prevent the stop. Further down the id matches and the setting alone prevents it.
    built.flowMap().polling().meetingDidEnd("m-2");
    built.settingsDidChange([] {
        RuzoviredSettings settings;
        settings.stopAtMeetingEnd = false;
        return settings;
    }());
    built.flowMap().polling().meetingDidEnd("m-1");
    EXPECT_TRUE(flows->calls.empty()) << "another meeting, or stopping at the end turned off";
}

TEST_F(MenuBarModelPolling, AStartedMeetingIsAskedAboutUnlessItIsAlreadyUnderWay) {
    auto& built = buildPaired();
    RuzoviredMeeting meeting;
    meeting.externalId = "m-1";
    pollers->front()->onEvent(MeetingDetectionEvent::meetingStarting(meeting));
    main->drain();
    EXPECT_EQ(flows->calls, std::vector<std::string>{"recordRequested m-1"});

    flows->calls.clear();
    built.settingsDidChange([] {
        RuzoviredSettings settings;
        settings.meetingStartPolicy = MeetingStartPolicy::never;
        return settings;
    }());
    built.flowMap().polling().meetingDidStart(meeting);
    EXPECT_EQ(flows->calls, std::vector<std::string>{"skipMeeting m-1"});

    flows->calls.clear();
    // The never policy from above is still in force, so an empty list means that neither a request
    // nor a skip was made. The recording id is cleared before the starting id is set, so that each
    // is tested alone.
    built.setRecordingMeetingId("m-1");
    built.flowMap().polling().meetingDidStart(meeting);
    built.setRecordingMeetingId(std::nullopt);
    built.setStartingMeetingId("m-1");
    built.flowMap().polling().meetingDidStart(meeting);
    EXPECT_TRUE(flows->calls.empty());
}

// The meetings list reads the feed's answering state from the model's one monitor.
TEST_F(MenuBarModelPolling, EveryPollOutcomeFoldsIntoTheMeetingsFeedMonitor) {
    auto& built = buildPaired();
    MeetingsFeedMonitor& feed = built.flowMap().meetingsFeed();
    EXPECT_EQ(&feed, &built.flowMap().meetingsFeed()) << "one monitor for the life of the model";
    ASSERT_EQ(feed.state(), MeetingsFeedState{}) << "made with both flags false";
    int changes = 0;
    // Counts the notifications as well as the end state. The failure sets isOffline and the polled
    // outcome then changes both flags, yet the total is two, so that second change is announced
    // once and not flag by flag.
    QObject::connect(&feed, &MeetingsFeedMonitor::changed, [&changes] { ++changes; });

    built.flowMap().pollOutcomes().apply({MeetingPoller::PollOutcome::Failed{"down"}}, pollers->back());
    EXPECT_TRUE(feed.state().isOffline);
    built.flowMap().pollOutcomes().apply({MeetingPoller::PollOutcome::Polled{2}}, pollers->back());

    EXPECT_EQ(feed.state(), (MeetingsFeedState{.everPolled = true, .isOffline = false}));
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace ruzovired::testing
