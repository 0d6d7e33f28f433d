/*
 * Pins the strings that tie a notification to the code reacting to it: category and button
 * identifiers, request identifiers and user info keys. Requests are built from a scheduled prompt
 * or a notes-ready value plus a sound flag, and compared by value. The last two tests follow the
 * notes-ready prefix, first as a filter over sets of identifiers and then through an in-memory
 * centre from which those notices are withdrawn.
 */
#include <gtest/gtest.h>

#include "notifications/doubles/InMemoryNotificationCentre.h"
#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/vocabulary/MeetingNotificationCategories.h"
#include "notifications/vocabulary/NotificationRequests.h"
#include "notifications/vocabulary/WithdrawNotesReady.h"

namespace ruzovired {
namespace {

using Ids = std::set<std::string>;

// The foreground flag is true for the open, record and start buttons in the table below and false
// for the rest.
NotificationActionButton vocabularyButton(const char* id, const char* title, bool foreground) {
    return {.identifier = id, .title = title, .foreground = foreground};
}

// The comparison is by vector, so the order of categories and of the buttons inside them counts.
// Both meeting prompts reuse the identifiers "record" and "skip" under different titles, so the
// nine buttons have seven distinct identifiers and a handler sees the same action from either
// prompt.
TEST(MeetingNotificationCategories, FiveCategoriesCarryTheNineButtons) {
    const std::vector<NotificationCategory> expected{
        {"orvik.meeting.category.notesReady",
         {vocabularyButton("orvik.notesReady.open", "Open notes", true)}},
        {"orvik.meeting.category.tenMinute",
         {vocabularyButton("record", "Record", true), vocabularyButton("skip", "Skip", false)}},
        {"orvik.meeting.category.oneMinute",
         {vocabularyButton("record", "Start now", true), vocabularyButton("skip", "Not this one", false)}},
        {"orvik.upload.category.stuck",
         {vocabularyButton("orvik.upload.stuck.retry", "Retry upload", false),
          vocabularyButton("orvik.upload.stuck.later", "Later", false)}},
        {"orvik.health.category.bothSilent",
         {vocabularyButton("orvik.health.bothSilent.stop", "Stop recording", false),
          vocabularyButton("orvik.health.bothSilent.keep", "Keep recording", false)}},
    };
    EXPECT_EQ(MeetingNotificationCategories::categories(), expected);
}

// A one-minute prompt for meeting m1 in which only the delay varies, so the tests can put any
// difference down to that value.
ScheduledMeetingNotification vocabularyPrompt(double fireAfter) {
    return {.meetingExternalId = "m1",
            .kind = MeetingNotificationKind::oneMinute,
            .fireAfter = fireAfter,
            .title = "Sync",
            .body = "In a minute"};
}

// The delay asked for and the delay the request must carry, both in seconds.
struct DelayCase {
    const char* name;
    double fireAfter;
    double scheduled;
};

class PromptDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(PromptDelayTest, APromptShowsNoSoonerThanOneSecond) {
    EXPECT_EQ(NotificationRequests::request(vocabularyPrompt(GetParam().fireAfter), true).fireAfterSeconds,
              GetParam().scheduled);
}

// The delay is raised to at least 1 second: 0, 0.5 and -5 all become 1, while 90 stays 90. The
// negative case stands for a prompt whose time has already passed; it is still shown and not
// dropped.
INSTANTIATE_TEST_SUITE_P(Delays, PromptDelayTest,
                         ::testing::Values(DelayCase{"zero", 0, 1}, DelayCase{"half", 0.5, 1},
                                           DelayCase{"one", 1, 1}, DelayCase{"ninety", 90, 90},
                                           DelayCase{"negative", -5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The kind appears in three places that must agree: the end of the identifier, the category and
// the user info. Turning sound off leaves the time-sensitive flag on.
TEST(NotificationRequests, APromptIsTimeSensitiveInItsKindsCategoryWithItsMeetingInTheUserInfo) {
    const auto request = NotificationRequests::request(vocabularyPrompt(60), false);
    EXPECT_EQ(request.identifier, "orvik.meeting.m1.oneMinute");
    const NotificationContent expected{
        .title = "Sync",
        .body = "In a minute",
        .sound = false,
        .timeSensitive = true,
        .category = "orvik.meeting.category.oneMinute",
        .userInfo = {{"orvik.meetingExternalId", "m1"}, {"orvik.notificationKind", "oneMinute"}}};
    EXPECT_EQ(request.content, expected);
}

// Unlike a meeting prompt, this notice carries no delay of its own: the request gives it one
// second. The link and the meeting id go into the user info, under a different key from the
// prompt's external meeting id.
TEST(NotificationRequests, ANotesReadyNoticeKeepsTheDefaultLevelAndChimesOnlyWhenAsked) {
    const NotesReadyNotification notes{.meetingId = "A", .title = "Notes ready", .body = "B", .url = "/m/A"};
    const auto quiet = NotificationRequests::request(notes, false);
    EXPECT_EQ(quiet.identifier, "orvik.notesReady.A");
    EXPECT_EQ(quiet.fireAfterSeconds, 1.0);
    EXPECT_FALSE(quiet.content.sound);
    EXPECT_FALSE(quiet.content.timeSensitive);
    EXPECT_EQ(quiet.content.category, "orvik.meeting.category.notesReady");
    EXPECT_EQ(quiet.content.userInfo, (std::map<std::string, std::string>{{"orvik.meetingId", "A"},
                                                                          {"orvik.notesReady.url", "/m/A"}}));
    EXPECT_TRUE(NotificationRequests::request(notes, true).content.sound);
}

// The result is the union of both sets, filtered by prefix. Identifier A is both pending and
// delivered but comes back once, and the meeting prompt that also mentions A is left out.
TEST(NotificationRequests, OnlyNotesReadyIdentifiersAreFoundAmongPendingAndDelivered) {
    const Ids pending{"orvik.notesReady.A", "orvik.meeting.A.tenMinute"};
    const Ids delivered{"orvik.notesReady.A", "orvik.notesReady.B", "orvik.upload.stuck.current"};
    EXPECT_EQ(NotificationRequests::notesReadyIdentifiers(pending, delivered),
              (Ids{"orvik.notesReady.A", "orvik.notesReady.B"}));
}

// One notice is pending and one delivered, so the withdrawal has to cover both states. The meeting
// prompt for the same A must survive, which shows that the match is on the prefix and not on the
// meeting.
TEST(WithdrawNotesReady, EveryNotesReadyNoticeGoesAndNothingElse) {
    InMemoryNotificationCentre centre;
    centre.addPending("orvik.notesReady.A");
    centre.addDelivered("orvik.notesReady.B");
    centre.addDelivered("orvik.meeting.A.tenMinute");
    withdrawNotesReady(centre);
    EXPECT_EQ(centre.shown(), Ids{"orvik.meeting.A.tenMinute"});
}

}  // namespace
}  // namespace ruzovired
