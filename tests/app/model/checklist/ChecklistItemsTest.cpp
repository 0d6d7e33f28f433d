/*
 * Runs the checklist through the menu bar model: a tap goes in through halo(), the request reaches
 * a loopback server, and the result is read back from the surface shown. Tests that need the
 * server start with openChecklist(), which builds the model, sets the answer for items and leads
 * the Halo from the nudge to the checklist. What is checked between a tap and settle() is the
 * state in flight; what is checked after settle() is what the server's answer left.
 */
#include <nlohmann/json.hpp>

#include "app/model/HaloFlowsFixture.h"
#include "halo/HaloModel.h"
#include "meetings/MeetingTimestamp.h"
#include "model/ModelFlowMap.h"
#include "model/checklist/ChecklistItems.h"

namespace ruzovired::testing {
namespace {

constexpr const char* itemsPath = "/api/ruzovired/items";

class MenuBarModelChecklist : public HaloFlowsFixture {
  protected:
    // The Halo shows the checklist of a meeting with two open items.
    void openChecklist() {
        // The model is built first, then the answer is set and the meeting polled. The nudge must
        // be showing before openHaloChecklist(), as the checklist is opened from it.
        buildHalo();
        answerWith("POST", itemsPath, itemAnswer);
        auto planned = meeting("m-1", 60);
        planned.whispers = {checklistWhisper("t-1"), checklistWhisper("t-2")};
        poll({planned});
        ASSERT_TRUE(shownAs<HaloNudge>());
        model->halo().openHaloChecklist();
        ASSERT_TRUE(shownAs<HaloChecklist>());
    }
    static Whisper checklistWhisper(const std::string& id) {
        Whisper whisper;
        whisper.text = "Send the deck";
        whisper.ref = Whisper::Ref::task(id);
        return whisper;
    }
    // Keeps just the requests to the items path, so the polls do not count and a test can compare
    // the whole list.
    std::vector<nlohmann::json> itemBodies() const {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : server.requests()) {
            if (request.target == itemsPath)
                bodies.push_back(nlohmann::json::parse(request.body));
        }
        return bodies;
    }
    // Shared with the server, so a test can assign a new answer to *itemAnswer between two taps
    // without setting up the route again.
    std::shared_ptr<LoopbackAnswer> itemAnswer =
        std::make_shared<LoopbackAnswer>(LoopbackAnswer::json(200, "{}"));
    const Whisper::Ref first = Whisper::Ref::task("t-1");
    const Whisper::Ref second = Whisper::Ref::task("t-2");
};

TEST_F(MenuBarModelChecklist, ATickShowsDoneAtOnceAndIsSentForTheMeeting) {
    openChecklist();
    model->halo().markHaloItemDone(first);

    const auto* sending = shownAs<HaloChecklist>();
    ASSERT_TRUE(sending);
    EXPECT_TRUE(sending->done.contains(first));
    EXPECT_EQ(sending->inFlight, first);
    // One of the two open items is ticked, so the count falls to 2 - 1 = 1 before the server has
    // answered.
    EXPECT_EQ(sending->nudge.openCount, 1);

    // Tapped before settle(), while t-1 is in flight. The tap must not be kept for later either,
    // or settle() would bring out a second body.
    model->halo().markHaloItemDone(second);
    settle();

    EXPECT_EQ(itemBodies(),
              (std::vector<nlohmann::json>{
                  {{"action", "done"}, {"ref", {{"taskId", "t-1"}}}, {"meetingExternalId", "m-1"}}}))
        << "a tap during an action is ignored";
    // Looked up again because settle() may have replaced the surface that the earlier pointer
    // refers to.
    const auto* sent = shownAs<HaloChecklist>();
    ASSERT_TRUE(sent);
    EXPECT_FALSE(sent->inFlight);
    EXPECT_FALSE(sent->showsError);
    EXPECT_TRUE(model->flowMap().checklistItems().done().contains(first));
}

TEST_F(MenuBarModelChecklist, ARefusedTickRollsBackUntilALaterSuccessClearsTheError) {
    openChecklist();
    *itemAnswer = LoopbackAnswer::json(500, "{}");
    model->halo().markHaloItemDone(first);
    settle();

    const auto* failed = shownAs<HaloChecklist>();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->done.contains(first));
    EXPECT_TRUE(failed->showsError);
    EXPECT_TRUE(logs.contains("halo-items: action failed \u2014 "));

    *itemAnswer = LoopbackAnswer::json(200, "{}");
    // The success is on the other item, so the error is cleared without a retry of the tick that
    // failed.
    model->halo().markHaloItemDone(second);
    settle();
    EXPECT_FALSE(shownAs<HaloChecklist>()->showsError);
}

TEST_F(MenuBarModelChecklist, ASnoozeLastsADayAndHidesTheRowOnceAccepted) {
    openChecklist();
    const Instant tappedAt = clockNow;
    model->halo().snoozeHaloItem(second, tappedAt);
    const auto* sending = shownAs<HaloChecklist>();
    ASSERT_TRUE(sending);
    // A tick shows at once, but a snooze leaves the rows alone until it is accepted: two rows
    // here, one after settle().
    EXPECT_EQ(sending->rows().size(), 2u) << "still shown until the server takes it";
    EXPECT_EQ(sending->inFlight, second);

    settle();

    const auto bodies = itemBodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["action"], "snooze");
    // The day is counted from the tap: a tap at 10:00 is sent with 10:00 of the next day.
    EXPECT_EQ(bodies[0]["until"], MeetingTimestamp::fractionalString(tappedAt + std::chrono::hours(24)));
    const auto* snoozed = shownAs<HaloChecklist>();
    ASSERT_TRUE(snoozed);
    ASSERT_EQ(snoozed->rows().size(), 1u);
    EXPECT_EQ(snoozed->rows()[0].whisper.ref, first);

    // Back on the nudge, the snoozed item must be missing from the count as well: 2 - 1 = 1.
    model->halo().closeHaloChecklist();
    const auto* nudge = shownAs<HaloNudge>();
    ASSERT_TRUE(nudge);
    EXPECT_EQ(nudge->openCount, 1);
}

TEST_F(MenuBarModelChecklist, WithoutAClientAnActionFailsQuietly) {
    buildHalo(false);
    HaloNudge nudge;
    nudge.meetingExternalId = "m-1";
    nudge.whispers = {checklistWhisper("t-1")};
    // The surface is set by hand, as there is no server here to poll a meeting from.
    model->setHaloSurface(HaloSurface(HaloChecklist{nudge}));
    model->halo().markHaloItemDone(first);
    settle();
    // The outcome matches that of a refused request, an error and no tick, except that no log line
    // is written.
    EXPECT_TRUE(model->flowMap().checklistItems().showsError());
    EXPECT_FALSE(model->flowMap().checklistItems().done().contains(first));
    EXPECT_FALSE(logs.contains("halo-items"));
}

}  // namespace
}  // namespace ruzovired::testing
