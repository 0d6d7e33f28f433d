// The timing rules of the feed: back-off ranges, the cadence near a meeting and the feed state.
#include "meetings/polling/PollSchedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "meetings/polling/MeetingsFeedState.h"

namespace ruzovired {
namespace {

using namespace std::chrono;
using Outcome = MeetingPoller::PollOutcome;

// Checks the timing rules as pure calculations, with no server and no clock: failures go in and a
// back-off range comes out, meetings and a fixed now go in and an interval comes out. The second
// half applies poll outcomes to a MeetingsFeedState and asks an outcome what it says about the
// session. In both, outcomes that reached no verdict must leave the earlier knowledge as it was.
const RuzoviredMeeting::Instant kScheduleNow = sys_days(year(2026) / 1 / 5) + hours(10);

RuzoviredMeeting meetingStartingIn(std::optional<seconds> ahead) {
    RuzoviredMeeting meeting;
    meeting.externalId = "m";
    if (ahead) {
        meeting.startsAt = kScheduleNow + *ahead;
    }
    return meeting;
}

// The lower end stays at 30 while the upper end is 60 doubled for each further failure: 480 at
// four, and 960 cut to 900 at five. A hundred failures would double far past 64 bits, so the
// growth must be bounded before it overflows.
TEST(PollSchedule, TheBackOffRangeDoublesFromAMinuteAndStopsAtFifteenMinutes) {
    struct Case {
        const char* name;
        std::int64_t failures;
        PollSchedule::Range range;
    };
    const Case cases[] = {
        {"one failure", 1, {30, 60}},
        {"four failures", 4, {30, 480}},
        {"five failures", 5, {30, 900}},
        {"a hundred failures", 100, {30, 900}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PollSchedule::backoffRange(c.failures), c.range) << c.name;
    }
}

// The window excludes now and includes 900 s: a meeting that starts this second or has begun no
// longer calls for quick polling.
TEST(PollSchedule, AMeetingStartingWithinFifteenMinutesTightensTheCadenceToAMinute) {
    struct Case {
        const char* name;
        std::optional<seconds> ahead;
        double interval;
    };
    const Case cases[] = {
        {"starting in 899 s", seconds(899), 60},    {"starting in exactly 900 s", seconds(900), 60},
        {"starting now", seconds(0), 300},          {"starting in 901 s", seconds(901), 300},
        {"started a second ago", seconds(-1), 300}, {"without a start", std::nullopt, 300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PollSchedule::cadenceInterval({meetingStartingIn(c.ahead)}, kScheduleNow), c.interval)
            << c.name;
    }
    EXPECT_EQ(PollSchedule::cadenceInterval({}, kScheduleNow), 300);
    EXPECT_EQ(PollSchedule::cadenceInterval(
                  {meetingStartingIn(std::nullopt), meetingStartingIn(seconds(600))}, kScheduleNow),
              60)
        << "a row without a start is passed over, not the end of the scan";
}

TEST(MeetingsFeedState, FollowsTheOutcomesThatSaySomethingAboutTheServer) {
    struct Case {
        const char* name;
        MeetingsFeedState before;
        Outcome outcome;
        MeetingsFeedState after;
    };
    // The first flag tells whether a feed was ever accepted, the second whether the latest telling
    // outcome was a failure. Polled sets the first and clears the second; both kinds of failure
    // set only the second.
    const MeetingsFeedState fresh{false, false};
    const MeetingsFeedState online{true, false};
    const MeetingsFeedState offline{true, true};
    const Case cases[] = {
        {"a feed is accepted", offline, {Outcome::Polled{3}}, online},
        {"the first poll fails", fresh, {Outcome::Failed{"down"}}, {false, true}},
        {"the offline copy stands in", online, {Outcome::FailedFromCache{2}}, offline},
        {"the floor refuses", offline, {Outcome::SkippedFloor{}}, offline},
        {"the pairing needs repair", online, {Outcome::SkippedRepairRequired{}}, online},
        {"the client would retry", fresh, {Outcome::MisconfiguredClient{}}, fresh},
        {"recording is disabled", offline, {Outcome::SkippedRecordingDisabled{}}, offline},
    };
    for (const auto& c : cases) {
        auto state = c.before;
        state.apply(c.outcome);
        EXPECT_EQ(state, c.after) << c.name;
    }
}

// A failure must not clear the first flag, or a feed that was once accepted would look as if it
// had never arrived.
TEST(MeetingsFeedState, APollThenAFailureLeavesItPolledButOffline) {
    MeetingsFeedState state;
    state.apply({Outcome::Polled{1}});
    state.apply({Outcome::Failed{"down"}});
    EXPECT_EQ(state, (MeetingsFeedState{true, true}));
}

// The answer has three values. A failure or a refusal by the floor gives no value, so callers must
// not read a missing one as a dead session.
TEST(PollOutcome, OnlyAnAcceptedFeedOrARepairSaysWhetherTheSessionIsLive) {
    EXPECT_EQ(Outcome{Outcome::Polled{0}}.sessionIsLive(), true);
    EXPECT_EQ(Outcome{Outcome::SkippedRepairRequired{}}.sessionIsLive(), false);
    for (const Outcome& outcome : {Outcome{Outcome::Failed{"x"}}, Outcome{Outcome::FailedFromCache{1}},
                                   Outcome{Outcome::SkippedFloor{}}, Outcome{Outcome::MisconfiguredClient{}},
                                   Outcome{Outcome::SkippedRecordingDisabled{}}}) {
        EXPECT_EQ(outcome.sessionIsLive(), std::nullopt) << outcome.value.index();
    }
}

}  // namespace
}  // namespace ruzovired
