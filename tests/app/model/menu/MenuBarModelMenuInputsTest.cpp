/*
 * Checks how the status menu's inputs are worked out from the model: the auto-stop line, the
 * skipped and next meetings, the consent question, and the request that asks for the menu's
 * sections. The tests set state on a built model and call inputs() or meetings() with the test's
 * clock, so the results depend on no real time. The sections come from the replaceable
 * menuSections function, which is consulted on each call and can be swapped between calls. One
 * test also covers the stored list of recordings whose unsendable notice was shown.
 */
#include <nlohmann/json.hpp>

#include "app/model/ModelTestFixture.h"
#include "menubar/doubles/RecordingMenuBar.h"
#include "model/ModelFlowMap.h"
#include "model/autostop/AutoStopFlow.h"
#include "model/menu/StatusMenuFlow.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

// Rounding up keeps the menu from showing 0 while time is left: 9.2 s gives 10 and exactly 3 s
// stays 3. Past the deadline, -4.5 s is held at 0 so that no negative count appears.
TEST(HaloMenuAutoStop, SecondsLeftRoundUpAndNeverGoBelowZero) {
    const struct {
        const char* name;
        std::chrono::milliseconds untilDeadline;
        int secondsLeft;
    } cases[] = {
        {"9.2 s before the deadline", 9200ms, 10},
        {"a whole 3 s before", 3000ms, 3},
        {"at the deadline", 0ms, 0},
        {"past the deadline", -4500ms, 0},
    };
    // A fixed instant keeps the cases independent of the machine's clock. Only its distance to the
    // deadline enters the result.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    for (const auto& c : cases) {
        EXPECT_EQ(HaloMenuStatus::autoStopSecondsLeft(now + c.untilDeadline, now), c.secondsLeft) << c.name;
    }
}

// Trimming happens before the test for emptiness, so a name of blanks alone is treated like no
// name. Spaces inside a name, as in "Google Meet", are kept.
TEST(HaloMenuAutoStop, ReasonNamesTheTrimmedCallAppOrSaysTheMeetingEnded) {
    const struct {
        std::optional<std::string> callAppName;
        const char* reason;
    } cases[] = {
        {"  Zoom  ", "Zoom call ended"},
        {"Google Meet", "Google Meet call ended"},
        {"   ", "Meeting ended"},
        {std::nullopt, "Meeting ended"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HaloMenuStatus::autoStopReason(c.callAppName), c.reason)
            << c.callAppName.value_or("<none>");
    }
}

// The title is derived from the id, so a test can tell a row's title from the meeting's own.
UpcomingMeetingRow menuInputsRow(std::string id, bool skipped = false, bool recorded = false) {
    UpcomingMeetingRow row;
    row.meetingExternalId = id;
    row.title = "Title " + id;
    row.timeLabel = "14:05";
    row.isSkipped = skipped;
    row.isRecorded = recorded;
    return row;
}

class MenuBarModelMenuInputs : public ModelTestFixture {};

TEST_F(MenuBarModelMenuInputs,
       OnlyASkippedFirstRowIsTheSkippedMeetingAndTheNextPassesOverSkippedAndRecorded) {
    auto& built = build();
    // The menu lists as its next meeting the first row neither skipped nor recorded.
    menuSections = [](const HaloMenuMeetings::Request& request) {
        HaloMenuMeetings::Sections sections;
        for (const auto& row : request.rows) {
            // Stops at the first match, so later rows can't replace the next meeting. With no
            // match `next` stays empty.
            if (!row.isSkipped && !row.isRecorded) {
                sections.next = HaloMenuMeetings::Next{{.id = row.meetingExternalId}, {}, {}, {}};
                break;
            }
        }
        return sections;
    };
    // In the third case a is skipped and b recorded, so a is the skipped meeting and c the next.
    // In the last case b is skipped too, but it isn't the first row, so no skipped meeting is
    // reported and a is next.
    const struct {
        const char* name;
        MeetingListState meetings;
        std::optional<std::string> skipped;
        std::optional<std::string> next;
    } cases[] = {
        {"not checked yet", MeetingListState::notCheckedYet(), std::nullopt, std::nullopt},
        {"empty", MeetingListState::checked({}), std::nullopt, std::nullopt},
        {"skipped first row",
         MeetingListState::checked(
             {menuInputsRow("a", true), menuInputsRow("b", false, true), menuInputsRow("c")}),
         "a", "c"},
        {"skipped row further down",
         MeetingListState::checked({menuInputsRow("a"), menuInputsRow("b", true)}), std::nullopt, "a"},
    };
    for (const auto& c : cases) {
        built.setMeetings(c.meetings);
        const auto inputs = built.statusMenu().inputs(clockNow);
        EXPECT_EQ(inputs.skippedMeeting ? std::optional(inputs.skippedMeeting->id) : std::nullopt, c.skipped)
            << c.name;
        EXPECT_EQ(inputs.nextMeeting ? std::optional(inputs.nextMeeting->id) : std::nullopt, c.next)
            << c.name;
        // The function above picks the next meeting by the same rule as the list, so the two agree
        // whenever there is one at all.
        EXPECT_EQ(inputs.nextShownInList, c.next.has_value()) << c.name;
    }
}

TEST_F(MenuBarModelMenuInputs, APendingAutoStopCountsDownFromTheCurrentClock) {
    auto& built = build();
    built.setPendingAutoStop(RecordingAutoStop{AutoStopReason::callEnded, Uuid::random(), "m-1", "  Zoom  "});
    // The undo window starts when the pending stop is set. Moving the clock to 9.2 s before its
    // end leaves 9.2 s, which is shown as 10.
    advanceClock(AutoStopFlow::undoSeconds - 9.2);
    auto inputs = built.statusMenu().inputs(clockNow);
    ASSERT_TRUE(inputs.autoStop);
    EXPECT_EQ(*inputs.autoStop, (HaloMenuStatus::AutoStop{"Zoom call ended", 10}));

    advanceClock(30);
    inputs = built.statusMenu().inputs(clockNow);
    // The line is still there 30 s later, well past the deadline: inputs() clamps the count to 0
    // but doesn't remove the pending stop.
    ASSERT_TRUE(inputs.autoStop);
    EXPECT_EQ(inputs.autoStop->secondsLeft, 0);
}

TEST_F(MenuBarModelMenuInputs, AConsentQuestionTakesTheRowsTitleOrTheMeetingsOwnAndOnlyWhenItsCardMayShow) {
    bool cardMayShow = true;
    auto deps = dependencies();
    // Captures the flag by reference, so changing it later affects the model that is already
    // built.
    deps.consentGateCardCanShow = [&] { return cardMayShow; };
    auto& built = build(std::move(deps));
    RuzoviredMeeting meeting;
    meeting.externalId = "adhoc-7";
    meeting.title = "  Standup  ";
    built.setPendingConsent(meeting);

    auto inputs = built.statusMenu().inputs(clockNow);
    ASSERT_TRUE(inputs.consentGate);
    // No row has this id yet, so the title is the meeting's own, trimmed, and the time is empty.
    EXPECT_EQ(*inputs.consentGate, (HaloMenuStatus::MeetingLine{"adhoc-7", "Standup", "", false, true}));

    // Once a row with the same id exists, its title and time label take the place of the meeting's
    // own.
    built.setMeetings(MeetingListState::checked({menuInputsRow("adhoc-7")}));
    inputs = built.statusMenu().inputs(clockNow);
    ASSERT_TRUE(inputs.consentGate);
    EXPECT_EQ(inputs.consentGate->title, "Title adhoc-7");
    EXPECT_EQ(inputs.consentGate->time, "14:05");

    cardMayShow = false;
    EXPECT_FALSE(built.statusMenu().inputs(clockNow).consentGate)
        << "the question still waits, but not in the menu";
}

TEST_F(MenuBarModelMenuInputs, TheUnsendableNoticeIsMentionedOnceUnderSortedUpperCaseIds) {
    auto& built = build();
    const Uuid first = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    const Uuid second = *Uuid::parse("0A0B0C0D-0000-4000-8000-000000000001");
    // The first id comes round twice, and the stored list must still hold it once.
    for (const Uuid& id : {first, second, first}) {
        built.setUnsendableNotice(LibraryRow{id});
        built.flowMap().recordedMeetings().markUnsendableNoticeShown();
        EXPECT_FALSE(built.unsendableNotice());
    }
    // Marking with no notice set must add nothing, which the comparison with exactly two ids
    // confirms.
    built.flowMap().recordedMeetings().markUnsendableNoticeShown();

    const auto stored = defaults->stringValue("unsendableMentionedIds");
    ASSERT_TRUE(stored);
    // The first id was parsed from lower case and marked first, yet it is stored in upper case and
    // second, because "0A" sorts before "E6".
    EXPECT_EQ(nlohmann::json::parse(*stored), nlohmann::json({"0A0B0C0D-0000-4000-8000-000000000001",
                                                              "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}));
}

// The list's own next meeting is a throughout. Only the menu's choice varies, so the flag has to
// compare ids and not merely see that both have a next meeting.
TEST_F(MenuBarModelMenuInputs, TheNextLineIsShownInTheListOnlyWhenTheMenusNextIsTheSameMeeting) {
    auto& built = build();
    built.setMeetings(MeetingListState::checked({menuInputsRow("a"), menuInputsRow("b")}));
    const struct {
        const char* name;
        std::optional<std::string> menuNext;
        bool shown;
    } cases[] = {
        {"the same meeting", "a", true},
        {"another meeting", "b", false},
        {"no next meeting in the menu", std::nullopt, false},
    };
    for (const auto& c : cases) {
        menuSections = [&](const HaloMenuMeetings::Request&) {
            HaloMenuMeetings::Sections sections;
            if (c.menuNext)
                sections.next = HaloMenuMeetings::Next{{.id = *c.menuNext}, {}, {}, {}};
            return sections;
        };
        EXPECT_EQ(built.statusMenu().inputs(clockNow).nextShownInList, c.shown) << c.name;
    }
}

TEST_F(MenuBarModelMenuInputs,
       TheMenusSectionsAreAskedWithThePromotedMeetingPlatformsAndWhetherRecordingMayStart) {
    // The keyring is paired before the model is built, so the first case starts out able to
    // record.
    pairKeyring();
    auto& built = build();
    RecordingHaloMenuSections sections;
    menuSections = sections.build();
    RuzoviredMeeting zoom;
    zoom.externalId = "a";
    zoom.joinProvider = "zoom";
    RuzoviredMeeting unknown;
    unknown.externalId = "b";
    // A provider the model has no platform name for. Meeting b must be left out of the platforms
    // map, which then holds only a with "Zoom".
    unknown.joinProvider = "carrier-pigeon";
    built.setLastPolledMeetings({zoom, unknown});
    built.setMeetings(MeetingListState::checked({menuInputsRow("a"), menuInputsRow("b")}));
    built.setPromotedMeetingId("a");
    built.setRecordingMeetingId("r-1");

    // The cases share one model and run in order. Each change lifts the block set by the one
    // before and sets its own, so a false result has a single cause. Reordering them would mix the
    // blocks.
    const struct {
        const char* name;
        std::function<void()> change;
        bool canRecord;
    } cases[] = {
        {"paired and free", [] {}, true},
        {"a start under way", [&] { built.setStartingMeetingId("b"); }, false},
        {"the kill switch", [&] { built.setStartingMeetingId(std::nullopt), built.setKillSwitchOn(true); },
         false},
        {"a live session", [&] { built.setKillSwitchOn(false), sessions.front()->running = true; }, false},
    };
    for (const auto& c : cases) {
        c.change();
        // The returned sections are ignored, since the test is about the request, which the
        // recorder appends to its list. back() is therefore the one made by this call.
        built.statusMenu().meetings(clockNow);
        const auto& request = sections.requests->back();
        EXPECT_EQ(request.canRecord, c.canRecord) << c.name;
        // These fields stay the same in each case, which shows that a block changes whether
        // recording may start and nothing else in the request.
        EXPECT_EQ(request.promotedMeetingId, "a") << c.name;
        EXPECT_EQ(request.recordingMeetingId, "r-1") << c.name;
        EXPECT_EQ(request.platforms, (std::map<std::string, std::string>{{"a", "Zoom"}})) << c.name;
        EXPECT_EQ(request.now, clockNow) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired::testing
