/*
 * Checks what follows when a piece of MenuBarModel's state is set: saved settings, the pending
 * automatic stop, the polled meetings and a recording's write failure. Each test sets the value
 * through the model's own setter or callback and then reads the places that depend on it, such as
 * the recording pill or the call detection snapshot. The clock and the main executor move only
 * when a test moves them, so deadlines and thread hops can be checked exactly.
 */
#include "app/model/ModelTestFixture.h"
#include "halo/live/HaloLiveValues.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/ModelFlowMap.h"
#include "model/halo/RecordingPill.h"
#include "model/uploads/StuckUploadNotices.h"
#include "settings/RuzoviredSettings.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelObservers : public ModelTestFixture {
  protected:
    static RuzoviredMeeting meetingAt(std::string externalId, std::optional<Instant> startsAt,
                                      std::optional<Instant> endsAt = std::nullopt) {
        RuzoviredMeeting meeting;
        meeting.externalId = std::move(externalId);
        meeting.startsAt = startsAt;
        meeting.endsAt = endsAt;
        return meeting;
    }
};

TEST_F(MenuBarModelObservers, SavedPreferencesReachTheCopiesThePillAndTheHalo) {
    auto& built = build();
    // A paused panel at 42 seconds gives the pill a time to hide and, later, to bring back
    // unchanged.
    built.setPanel(PanelState(PanelState::Paused{42}));
    std::vector<bool> haloSaw;
    QObject::connect(&built, &MenuBarModel::settingsChanged, [&haloSaw](const RuzoviredSettings& settings) {
        haloSaw.push_back(settings.showElapsed);
    });

    RuzoviredSettings hidden;
    hidden.showElapsed = false;
    hidden.meetingStartPolicy = MeetingStartPolicy::never;
    hidden.stopAtMeetingEnd = false;
    hidden.notifyUpcoming = false;
    hidden.notifyStuck = false;
    built.settingsDidChange(hidden);

    EXPECT_EQ(built.flowMap().recordingPill().displayedElapsedSeconds(), std::nullopt);
    EXPECT_EQ(built.flowMap().recordingPill().live().elapsedSeconds(), std::nullopt);
    // Only the time is hidden; the pill still knows that the recording is paused.
    EXPECT_TRUE(built.flowMap().recordingPill().live().isPaused());
    EXPECT_EQ(built.meetingStartPolicy(), MeetingStartPolicy::never);
    EXPECT_FALSE(built.stopAtMeetingEnd());
    EXPECT_FALSE(built.notifyUpcoming());
    EXPECT_FALSE(built.flowMap().stuckUploadNotices().enabled());

    built.settingsDidChange(RuzoviredSettings{});
    EXPECT_EQ(built.flowMap().recordingPill().live().elapsedSeconds(), 42)
        << "turned on: the pill shows the time at once";
    EXPECT_EQ(built.meetingStartPolicy(), MeetingStartPolicy::ask);
    EXPECT_EQ(haloSaw, (std::vector<bool>{false, true}));
}

TEST_F(MenuBarModelObservers, TheUndoDeadlineMovesOnlyWithARealChangeOfThePendingStop) {
    auto& built = build();
    const RecordingAutoStop stop{AutoStopReason::meetingOver, Uuid::random(), std::string("m-1"),
                                 std::nullopt};
    built.setPendingAutoStop(stop);
    const auto firstDeadline = built.pendingAutoStopDeadline();
    EXPECT_EQ(firstDeadline, clockNow + std::chrono::seconds(10));

    // Four seconds in, a restarted window would end at second 14; the equal stop must leave the
    // deadline at second 10.
    advanceClock(4);
    built.setPendingAutoStop(stop);
    EXPECT_EQ(built.pendingAutoStopDeadline(), firstDeadline) << "the same stop keeps its window";

    // Only the reason differs, with the recording and the meeting unchanged, and that is enough
    // for a new window: set at second 4, it ends at second 14.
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
    // The first meeting runs from minute 5 to minute 35 and the last starts at minute 35 with no
    // end. The middle one stays in the polled list but is left out of the snapshot, while a
    // missing end is passed on as it is.
    built.setLastPolledMeetings({meetingAt("a", start, end), meetingAt("no-start", std::nullopt, end),
                                 meetingAt("b", end, std::nullopt)});

    EXPECT_EQ(built.lastPolledMeetings().size(), 3u);
    EXPECT_EQ(built.haloCallSnapshot().calendarMeetings(),
              (std::vector<HaloCallDetectionSnapshot::MeetingTimes>{{start, end}, {end, std::nullopt}}));
}

TEST_F(MenuBarModelObservers, AFailedWriteReachesTheFlowsOnTheMainThread) {
    pairKeyring();
    build();
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_TRUE(sessions.front()->onWriteFailureStop);
    // Called directly, as the capture side would. The flow must wait in the main executor's queue
    // until the drain, hence the counts of 0 and then 1.
    sessions.front()->onWriteFailureStop(WriteStopReason::diskFull);
    EXPECT_EQ(flows->count("autoStopFullDiskRecording diskFull"), 0u) << "not on the capture thread";
    main->drain();
    EXPECT_EQ(flows->count("autoStopFullDiskRecording diskFull"), 1u);
}

}  // namespace
}  // namespace ruzovired::testing
