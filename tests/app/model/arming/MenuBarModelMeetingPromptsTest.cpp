/*
 * Follows meeting prompts through the whole model: a poll brings in meetings, an answer to a
 * notification or a skip from the Halo turns into a stored decision, and the cases read the effect
 * back from the decisions file, the meeting rows, the status menu and the tooltip. Answers travel
 * through the handler that buildWithNotices() captures, so a case that presses a button has to
 * build that way first. settle() runs between an action and its checks, because part of the work
 * is queued. Tables that build one model per row call relaunch() first, which drops the old model,
 * its decisions file and its notification centre.
 */
#include "app/model/RecordingFlowsFixture.h"
#include "capture/doubles/FixedNotificationAuthorization.h"
#include "halo/HaloModel.h"
#include "menubar/MenuBarModelLabelSource.h"
#include "menubar/StatusItemLabel.h"
#include "model/ModelFlowMap.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/notices/DesktopNotices.h"
#include "model/services/ServerStack.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/doubles/InMemoryNotificationCentre.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired::testing {
namespace {

// Meeting prompts over the model as the application builds it: the real coordinator, scheduler and
// decisions file; only the notification server is an in-memory one, whose answers the test gives.
class MenuBarModelMeetingPrompts : public RecordingFlowsFixture {
  protected:
    // The hooks are started on the built model's flow map, so the model has to exist first. The
    // placer is whatever `centre` points to at this moment, which is why relaunch() belongs before
    // the build and not after it.
    MenuBarModel& buildWithNotices() {
        auto& built = buildFlows();
        NotificationHooks hooks;
        hooks.authorization = FixedNotificationAuthorization::forServerPresence(true);
        hooks.placer = centre;
        hooks.routeAnswers = [this](NoticeAnswerHandler handler) { answer = std::move(handler); };
        built.flowMap().desktopNotices().start(hooks);
        settle();
        return built;
    }

    // A button of the meeting's ten-minute prompt, as the server reports it.
    void press(const std::string& action, const std::string& meetingId) {
        // The meeting id goes in twice, in the payload and inside the prompt's identifier. For m-1
        // the identifier is orvik.meeting.m-1.tenMinute, one of the two names promptsOf("m-1")
        // lists.
        answer(action, "orvik.meeting.category.tenMinute", {{"orvik.meetingExternalId", meetingId}},
               "orvik.meeting." + meetingId + ".tenMinute");
        settle();
    }

    // The default outcome fits the two meetings of twoMeetings(); a case with another list or a
    // paused poll passes its own.
    void pollAndSettle(std::vector<RuzoviredMeeting> meetings,
                       MeetingPoller::PollOutcome outcome = {MeetingPoller::PollOutcome::Polled{2}}) {
        poll(std::move(meetings), outcome);
        settle();
    }

    // A new launch: the decisions of the earlier case go with its model.
    void relaunch() {
        // The model goes before its file, so it cannot write old decisions back after the removal.
        // Removing a file that does not exist is no error, so the first row of a table can call
        // this too.
        model.reset();
        std::filesystem::remove(MeetingDecisionStore::defaultFileURL());
        // A fresh centre also starts with no recorded withdrawals or calls, so a row cannot pass
        // on what an earlier row did.
        centre = std::make_shared<InMemoryNotificationCentre>();
    }

    // True if one single withdrawal named exactly this set. Two withdrawals of one prompt each, or
    // one that names a further identifier, do not count.
    bool withdrawnTogether(const std::set<std::string>& identifiers) const {
        const auto withdrawals = centre->withdrawals();
        return std::find(withdrawals.begin(), withdrawals.end(), identifiers) != withdrawals.end();
    }

    static std::set<std::string> promptsOf(const std::string& meetingId) {
        return {"orvik.meeting." + meetingId + ".tenMinute", "orvik.meeting." + meetingId + ".oneMinute"};
    }

    // Reads through a second store over the model's file, so it shows what was written to disk and
    // not what the model holds in memory.
    std::set<std::string> storedSkips() const {
        return MeetingDecisionStore(model->meetingDecisionsURL()).skipped(clockNow);
    }

    // A missing row records a failure and yields an empty row, so the test runs on without
    // dereferencing the end iterator.
    UpcomingMeetingRow row(const std::string& meetingId) const {
        const auto rows = model->meetings().rows();
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& each) {
            return each.meetingExternalId == meetingId;
        });
        if (found == rows.end()) {
            ADD_FAILURE() << "no row for " << meetingId;
            return {};
        }
        return *found;
    }

    // The id of the meeting the menu would show as next at the fixture's time, or nothing if it
    // has none.
    std::optional<std::string> nextLine() const {
        const auto next = model->statusMenu().inputs(clockNow).nextMeeting;
        return next ? std::optional(next->id) : std::nullopt;
    }

    // Decided afresh from the model on each call, so a case can compare the text before and after
    // a skip. The zone is fixed to UTC to keep the result independent of the machine's own zone.
    std::string tooltip() const {
        const MenuBarModelLabelSource source(*model);
        return StatusItemLabel::decide(source.labelFacts(clockNow), *ZoneCalendar::named("UTC")).tooltip();
    }

    // They start 600 s and 1200 s from the fixture's time: m-1 is next until it is skipped, then
    // m-2 takes its place.
    std::vector<RuzoviredMeeting> twoMeetings() {
        return {meeting("m-1", 600, "Budget review"), meeting("m-2", 1200, "Design sync")};
    }

    std::shared_ptr<InMemoryNotificationCentre> centre = std::make_shared<InMemoryNotificationCentre>();
    // Set when the notices start. relaunch() does not clear it, so until the next
    // buildWithNotices() it still belongs to the earlier model.
    NoticeAnswerHandler answer;
};

TEST_F(MenuBarModelMeetingPrompts, APollSettlesThePromptsLeftFromEarlierAndPlacesNoNewOne) {
    using Outcome = MeetingPoller::PollOutcome;
    const struct {
        const char* name;
        Outcome outcome;
        std::set<std::string> shownAfter;
    } cases[] = {
        {"recording enabled: a shown prompt of a live meeting stays",
         {Outcome::Polled{1}},
         {"orvik.meeting.m-1.oneMinute"}},
        {"recording paused: every shown prompt goes", {Outcome::SkippedRecordingDisabled{}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        // Seeded before the build, as leftovers that the new model finds: two prompts of the
        // meeting about to be polled, one of a meeting the poll will not list, and a notice that
        // is no meeting prompt and has to survive in both rows.
        centre->addPending("orvik.meeting.m-1.tenMinute");
        centre->addDelivered("orvik.meeting.m-1.oneMinute");
        centre->addDelivered("orvik.meeting.gone.tenMinute");
        centre->addDelivered("orvik.notesReady.m-0");
        buildWithNotices();

        // Both rows pass the same meeting, so the outcome alone makes the difference: when
        // recording is paused, the prompt of m-1 goes although m-1 is still listed.
        pollAndSettle({meeting("m-1", 600)}, c.outcome);

        auto expected = c.shownAfter;
        expected.insert("orvik.notesReady.m-0");
        EXPECT_EQ(centre->shown(), expected);
        const auto calls = centre->calls();
        // m-1 starts in exactly 600 s, the ten-minute mark, and still the poll must not place a
        // prompt for it.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& call) { return call.starts_with("place"); }),
                  0);
    }
}

TEST_F(MenuBarModelMeetingPrompts, ARecordAnswerWithdrawsTheMeetingsPromptsAndAsksTheModelToRecordIt) {
    const struct {
        const char* name;
        std::string answeredId;
        std::optional<std::string> consentAsked;
    } cases[] = {
        {"a meeting of the last poll asks for consent", "m-1", "m-1"},
        {"a meeting the last poll does not list changes nothing", "elsewhere", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        auto& built = buildWithNotices();
        pollAndSettle(twoMeetings());

        press("record", c.answeredId);

        const auto asked = built.pendingConsent();
        EXPECT_EQ(asked ? std::optional(asked->externalId) : std::nullopt, c.consentAsked);
        // Withdrawing and storing do not depend on the last poll: both are expected for
        // "elsewhere" as well. The consent request is the part that needs the meeting to be
        // listed.
        EXPECT_TRUE(withdrawnTogether(promptsOf(c.answeredId)));
        EXPECT_EQ(MeetingDecisionStore(built.meetingDecisionsURL()).answered(clockNow),
                  std::set<std::string>{c.answeredId});
        EXPECT_TRUE(storedSkips().empty());
    }
}

TEST_F(MenuBarModelMeetingPrompts, ASkipAnswerIsStoredAndTheNextPollShowsTheMeetingSkipped) {
    auto& built = buildWithNotices();
    pollAndSettle(twoMeetings());
    ASSERT_EQ(nextLine(), "m-1");

    press("skip", "m-1");
    EXPECT_EQ(storedSkips(), std::set<std::string>{"m-1"});
    EXPECT_TRUE(withdrawnTogether(promptsOf("m-1")));
    EXPECT_FALSE(built.pendingConsent());

    // The second poll brings the same two meetings, so the stored skip is what changes the row and
    // moves the next line on to m-2.
    pollAndSettle(twoMeetings());
    EXPECT_TRUE(row("m-1").isSkipped);
    EXPECT_EQ(nextLine(), "m-2");
}

TEST_F(MenuBarModelMeetingPrompts, ASkippedMeetingShowsSkippedAndIsNeitherNextNorInTheTooltip) {
    const struct {
        const char* name;
        bool noticesStarted;
    } cases[] = {
        {"with a notification server", true},
        {"before the notices started", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        auto& built = c.noticesStarted ? buildWithNotices() : buildFlows();
        pollAndSettle(twoMeetings());
        ASSERT_NE(tooltip().find("Budget review"), std::string::npos);

        // Takes no id: it acts on whichever meeting is next, here m-1.
        built.halo().skipNextMeeting();
        settle();

        EXPECT_EQ(storedSkips(), std::set<std::string>{"m-1"});
        EXPECT_TRUE(row("m-1").isSkipped);
        EXPECT_FALSE(row("m-2").isSkipped);
        const auto inputs = built.statusMenu().inputs(clockNow);
        ASSERT_TRUE(inputs.skippedMeeting);
        EXPECT_EQ(inputs.skippedMeeting->id, "m-1") << "the menu offers to record it after all";
        EXPECT_EQ(nextLine(), "m-2");
        EXPECT_EQ(tooltip().find("Budget review"), std::string::npos);
        EXPECT_NE(tooltip().find("Design sync"), std::string::npos);
        // Before the notices start, the model has no centre to withdraw from. The skip must be
        // stored and shown all the same, so this is the one expectation that differs between the
        // rows.
        EXPECT_EQ(withdrawnTogether(promptsOf("m-1")), c.noticesStarted);
    }
}

TEST_F(MenuBarModelMeetingPrompts, UnskippingForgetsTheDecisionAndTheMeetingIsNextAgain) {
    auto& built = buildWithNotices();
    pollAndSettle(twoMeetings());
    built.halo().skipNextMeeting();
    settle();
    ASSERT_EQ(nextLine(), "m-2");

    built.flowMap().meetingDecisions().unskipMeeting("m-1");
    settle();

    // The skip has to disappear from the skipped set, the answered set and the consent store. The
    // row, the next line and the tooltip must follow without another poll.
    EXPECT_TRUE(storedSkips().empty());
    EXPECT_TRUE(MeetingDecisionStore(built.meetingDecisionsURL()).answered(clockNow).empty());
    EXPECT_FALSE(built.flowMap().serverStack().consentStore()->decision("m-1"));
    EXPECT_FALSE(row("m-1").isSkipped);
    EXPECT_EQ(nextLine(), "m-1");
    EXPECT_NE(tooltip().find("Budget review"), std::string::npos);
}

}  // namespace
}  // namespace ruzovired::testing
