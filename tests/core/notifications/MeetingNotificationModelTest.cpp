/*
 * Pins down the value-level rules behind meeting prompts, with no notification centre, store or
 * thread involved. Identifiers must carry a meeting id out and back unchanged, since an answer may
 * arrive with nothing else to name its meeting. The planner then decides from the meetings, an
 * instant and the recording switch which meetings count as live, a set the scheduler uses when it
 * chooses what to withdraw. Inputs are passed in directly, so the time limits can be tested to the
 * second.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/notifications/NotificationTestMeetings.h"
#include "notifications/prompts/MeetingNotificationCopy.h"
#include "notifications/prompts/MeetingNotificationOutcome.h"
#include "notifications/prompts/MeetingNotificationPlanner.h"
#include "notifications/prompts/ScheduledMeetingNotification.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using testing::notificationMeeting;
using testing::utc;

// An empty meetingId and an absent one differ here: the first was parsed and is blank, the second
// means the identifier is not a prompt's.
struct IdentifierCase {
    const char* name;
    const char* identifier;
    std::optional<std::string> meetingId;
};

class PromptIdentifierTest : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(PromptIdentifierTest, TheMeetingIdComesBackFromThePromptIdentifier) {
    EXPECT_EQ(ScheduledMeetingNotification::meetingExternalIdFrom(GetParam().identifier),
              GetParam().meetingId);
}

// The prefix "orvik.meeting." must match in exact case, and the text must end in a dot and a known
// kind; what lies between is the id, dots included. So "orvik.meeting.x.tenMinute.oneMinute" loses
// only its last part and gives "x.tenMinute". In "orvik.meeting.tenMinute" the prefix has already
// used up the dot the kind needs, so nothing is parsed, while two dots in a row give an empty id.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, PromptIdentifierTest,
    ::testing::Values(IdentifierCase{"dottedId", "orvik.meeting.a.b.oneMinute", "a.b"},
                      IdentifierCase{"emptyId", "orvik.meeting..oneMinute", ""},
                      IdentifierCase{"tenMinute", "orvik.meeting.abc.tenMinute", "abc"},
                      IdentifierCase{"idEndingInAKind", "orvik.meeting.x.tenMinute.oneMinute", "x.tenMinute"},
                      IdentifierCase{"otherCasePrefix", "Orvik.meeting.x.tenMinute", std::nullopt},
                      IdentifierCase{"noDotBeforeKind", "orvik.meeting.tenMinute", std::nullopt},
                      IdentifierCase{"unknownKind", "orvik.meeting.x.fiveMinute", std::nullopt},
                      IdentifierCase{"junk", "orvik.meeting.junk", std::nullopt},
                      IdentifierCase{"notesReady", "orvik.notesReady.x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScheduledMeetingNotification, TheIdentifierKeepsTheIdUnchangedAndParsesBack) {
    const auto identifier =
        ScheduledMeetingNotification::identifierFor("a.b", MeetingNotificationKind::oneMinute);
    // The literal is checked as well as the round trip, because a matching change to both
    // functions would still parse back while prompts already placed under the old form would not.
    EXPECT_EQ(identifier, "orvik.meeting.a.b.oneMinute");
    EXPECT_EQ(ScheduledMeetingNotification::meetingExternalIdFrom(identifier), "a.b");
}

TEST(MeetingNotificationCopy, DisplayTitlesAreTrimmedAndBlankOnesAreUntitled) {
    // Blank text is treated like a missing title once spaces and line breaks are trimmed.
    EXPECT_EQ(MeetingNotificationCopy::displayTitle(std::optional<std::string>("  \n")), "Untitled meeting");
    EXPECT_EQ(MeetingNotificationCopy::displayTitle(std::optional<std::string>("  Sync  ")), "Sync");
    EXPECT_EQ(MeetingNotificationCopy::displayTitle(std::optional<std::string>()), "Untitled meeting");
}

TEST(MeetingNotificationOutcome, OutcomesOfOneMeetingDifferByCase) {
    EXPECT_NE(MeetingNotificationOutcome::recordRequested("m1"), MeetingNotificationOutcome::skipped("m1"));
}

// Times are text so that the table stays readable; an absent start or end is a case of its own and
// is passed on as absent.
struct LiveCase {
    const char* name;
    std::optional<const char*> start;
    std::optional<const char*> end;
    const char* now;
    bool live;
};

class PlannerLivenessTest : public ::testing::TestWithParam<LiveCase> {};

TEST_P(PlannerLivenessTest, AMeetingIsLiveUntilItsEndPlusFiveMinutes) {
    const auto& param = GetParam();
    const auto meeting =
        notificationMeeting("m1", param.start ? std::optional(utc(*param.start)) : std::nullopt,
                            param.end ? std::optional(utc(*param.end)) : std::nullopt);
    const auto plan = MeetingNotificationPlanner::plan({meeting}, utc(param.now), {}, true);
    EXPECT_EQ(plan.liveMeetingIds.contains("m1"), param.live);
    // Being live and being due for a prompt are separate: the nextWeek meeting is live seven days
    // ahead but has no notification yet.
    EXPECT_TRUE(plan.notifications.empty());
}

// Each limit is exclusive. An end at 10:00:00 keeps the meeting live at 10:04:59 but not at
// 10:05:00, and without an end the limit is four hours after the start, so 13:00:00 is already too
// late. A length of exactly 24 hours is never live, even in the middle, whereas one second less
// is: it ends at 08:59:59 and still counts at 09:04:58. Without a start a meeting is not live.
INSTANTIATE_TEST_SUITE_P(
    Meetings, PlannerLivenessTest,
    ::testing::Values(
        LiveCase{"beforeEndGrace", "2026-03-04T09:00:00Z", "2026-03-04T10:00:00Z", "2026-03-04T10:04:59Z",
                 true},
        LiveCase{"atEndGrace", "2026-03-04T09:00:00Z", "2026-03-04T10:00:00Z", "2026-03-04T10:05:00Z", false},
        LiveCase{"openEndedBeforeLimit", "2026-03-04T09:00:00Z", std::nullopt, "2026-03-04T12:59:59Z", true},
        LiveCase{"openEndedAtLimit", "2026-03-04T09:00:00Z", std::nullopt, "2026-03-04T13:00:00Z", false},
        LiveCase{"dayLong", "2026-03-04T09:00:00Z", "2026-03-05T09:00:00Z", "2026-03-04T10:00:00Z", false},
        LiveCase{"justUnderADay", "2026-03-04T09:00:00Z", "2026-03-05T08:59:59Z", "2026-03-05T09:04:58Z",
                 true},
        LiveCase{"noStart", std::nullopt, "2026-03-05T09:00:00Z", "2026-03-04T10:00:00Z", false},
        LiveCase{"nextWeek", "2026-03-11T09:00:00Z", "2026-03-11T10:00:00Z", "2026-03-04T10:00:00Z", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeetingNotificationPlanner, WithRecordingDisabledThePlanIsEmpty) {
    const auto meeting = notificationMeeting("m1", utc("2026-03-04T09:00:00Z"));
    // Equality with a default plan covers the live set too, so a running meeting does not count
    // while recording is off.
    EXPECT_EQ(MeetingNotificationPlanner::plan({meeting}, utc("2026-03-04T09:00:00Z"), {}, false),
              MeetingNotificationPlan{});
}

TEST(MeetingNotificationPlanner, TwoMeetingsWithOneIdGiveOneLiveEntry) {
    const auto start = utc("2026-03-04T09:00:00Z");
    const auto plan = MeetingNotificationPlanner::plan(
        {notificationMeeting("m1", start), notificationMeeting("m1", start)}, start, {}, true);
    EXPECT_EQ(plan.liveMeetingIds, std::set<std::string>{"m1"});
}

}  // namespace
}  // namespace ruzovired
