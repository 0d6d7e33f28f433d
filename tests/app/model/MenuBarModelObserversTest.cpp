#include "app/model/ModelTestFixture.h"
#include "halo/live/HaloLiveValues.h"
#include "model/services/ServerStack.h"
#include "settings/RuzoviredSettings.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelObservers : public ModelTestFixture {
  protected:
    // Whether the model holds each client of a paired build, the owed-request drain and the re-mint.
    static std::vector<bool> serverClientsHeld(const MenuBarModel& built) {
        return {built.serverStack().adhocClient() != nullptr,
                built.serverStack().dealsClient() != nullptr,
                built.serverStack().itemActionClient() != nullptr,
                built.serverStack().calendarSelectionsClient() != nullptr,
                built.serverStack().meetingHideClient() != nullptr,
                built.owedRequests().drain() != nullptr,
                static_cast<bool>(built.serverStack().remintAuthorization())};
    }

    static RuzoviredMeeting meetingAt(std::string externalId, std::optional<Instant> startsAt,
                                      std::optional<Instant> endsAt = std::nullopt) {
        RuzoviredMeeting meeting;
        meeting.externalId = std::move(externalId);
        meeting.startsAt = startsAt;
        meeting.endsAt = endsAt;
        return meeting;
    }
};

TEST_F(MenuBarModelObservers, APairedBuildHoldsEveryServerClientAndSignOutDropsThem) {
    pairKeyring();
    auto& built = build();

    EXPECT_EQ(serverClientsHeld(built), std::vector<bool>(7, true));
    EXPECT_TRUE(built.haloCallSnapshot().paired());
    EXPECT_EQ(flows->count("kickAdhocOwedDrain"), 1u) << "what the last run owed is sent once";

    built.confirmSignOut();

    EXPECT_EQ(serverClientsHeld(built), std::vector<bool>(7, false));
    EXPECT_FALSE(built.haloCallSnapshot().paired());
    EXPECT_EQ(flows->count("kickAdhocOwedDrain"), 1u);
}

TEST_F(MenuBarModelObservers, TheRefreshAheadOutlivesClientsThatCannotBeBuiltAndIsSharedByABuild) {
    clientsFail = true;
    pairKeyring();
    auto& built = build();

    EXPECT_EQ(refreshersMade, 1) << "one refresher per build, for both clients and the refresh ahead";
    ASSERT_TRUE(built.refreshAccessTokenAhead());
    EXPECT_ANY_THROW(built.refreshAccessTokenAhead()()) << "the refresher's failure reaches the caller";
    EXPECT_EQ(serverClientsHeld(built), std::vector<bool>(7, false));
    EXPECT_EQ(flows->count("kickAdhocOwedDrain"), 0u);
}

TEST_F(MenuBarModelObservers, SavedPreferencesReachTheCopiesThePillAndTheHalo) {
    auto& built = build();
    built.setPanel(PanelState(PanelState::Paused{42}));
    std::vector<bool> haloSaw;
    built.haloSettingsDidChange = [&haloSaw](const RuzoviredSettings& settings) {
        haloSaw.push_back(settings.showElapsed);
    };

    RuzoviredSettings hidden;
    hidden.showElapsed = false;
    hidden.meetingStartPolicy = MeetingStartPolicy::never;
    hidden.stopAtMeetingEnd = false;
    hidden.notifyUpcoming = false;
    hidden.notifyStuck = false;
    built.settingsDidChange(hidden);

    EXPECT_EQ(built.displayedElapsedSeconds(), std::nullopt);
    EXPECT_EQ(built.haloLive().elapsedSeconds(), std::nullopt);
    EXPECT_TRUE(built.haloLive().isPaused());
    EXPECT_TRUE(built.meetingStartPolicyNever());
    EXPECT_FALSE(built.stopAtMeetingEnd());
    EXPECT_FALSE(built.notifyUpcoming());
    EXPECT_FALSE(built.stuckUploadNotices().enabled());

    built.settingsDidChange(RuzoviredSettings{});
    EXPECT_EQ(built.haloLive().elapsedSeconds(), 42) << "turned on: the pill shows the time at once";
    EXPECT_FALSE(built.meetingStartPolicyNever());
    EXPECT_EQ(haloSaw, (std::vector<bool>{false, true}));
}

TEST_F(MenuBarModelObservers, OnlyRecordingAndPausedPanelsShowElapsedTime) {
    struct Case {
        const char* name;
        PanelState panel;
        std::optional<int> shown;
    };
    const std::vector<Case> cases = {
        {"recording", PanelState(PanelState::Recording{61, {}}), 61},
        {"paused", PanelState(PanelState::Paused{75}), 75},
        {"problem", PanelState(PanelState::Problem{}), std::nullopt},
        {"idle", PanelState(), std::nullopt},
    };
    auto& built = build();
    for (const auto& each : cases) {
        built.setPanel(each.panel);
        EXPECT_EQ(built.displayedElapsedSeconds(), each.shown) << each.name;
        EXPECT_EQ(built.haloLive().elapsedSeconds(), each.shown) << each.name;
    }
}

TEST_F(MenuBarModelObservers, TheUndoDeadlineMovesOnlyWithARealChangeOfThePendingStop) {
    auto& built = build();
    const RecordingAutoStop stop{AutoStopReason::meetingOver, Uuid::random(), std::string("m-1"),
                                 std::nullopt};
    built.setPendingAutoStop(stop);
    const auto firstDeadline = built.pendingAutoStopDeadline();
    EXPECT_EQ(firstDeadline, clockNow + std::chrono::seconds(10));

    advanceClock(4);
    built.setPendingAutoStop(stop);
    EXPECT_EQ(built.pendingAutoStopDeadline(), firstDeadline) << "the same stop keeps its window";

    auto other = stop;
    other.reason = AutoStopReason::callEnded;
    built.setPendingAutoStop(other);
    EXPECT_EQ(built.pendingAutoStopDeadline(), clockNow + std::chrono::seconds(10));

    built.setPendingAutoStop(std::nullopt);
    EXPECT_EQ(built.pendingAutoStopDeadline(), std::nullopt);
}

TEST_F(MenuBarModelObservers, CallDetectionLearnsTheTimesOfPolledMeetingsThatHaveAStart) {
    auto& built = build();
    const Instant start = clockNow + std::chrono::minutes(5);
    const Instant end = start + std::chrono::minutes(30);
    built.setLastPolledMeetings({meetingAt("a", start, end), meetingAt("no-start", std::nullopt, end),
                                 meetingAt("b", end, std::nullopt)});

    EXPECT_EQ(built.lastPolledMeetings().size(), 3u);
    EXPECT_EQ(built.haloCallSnapshot().calendarMeetings(),
              (std::vector<HaloCallDetectionSnapshot::MeetingTimes>{{start, end}, {end, std::nullopt}}));
}

TEST_F(MenuBarModelObservers, UploadsAreRedrivenAheadOnlyWhereAnOutcomeSweepExists) {
    auto& unpaired = build();
    const auto before = background->pending();
    unpaired.serverStack().redriveUploadsAhead();
    EXPECT_EQ(background->pending(), before) << "no sweep: nothing to run";

    pairKeyring();
    unpaired.serverStack().startConsentAndCapture(testEnvironment());
    const auto paired = background->pending();
    unpaired.serverStack().redriveUploadsAhead();
    EXPECT_EQ(background->pending(), paired + 1) << "one pass of the sweep, off the main thread";
}

TEST_F(MenuBarModelObservers, AFailedWriteReachesTheFlowsOnTheMainThread) {
    pairKeyring();
    build();
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_TRUE(sessions.front()->onWriteFailureStop);
    sessions.front()->onWriteFailureStop(WriteStopReason::diskFull);
    EXPECT_EQ(flows->count("autoStopFullDiskRecording diskFull"), 0u) << "not on the capture thread";
    main->drain();
    EXPECT_EQ(flows->count("autoStopFullDiskRecording diskFull"), 1u);
}

}  // namespace
}  // namespace ruzovired::testing
