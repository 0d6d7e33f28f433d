/*
 * Drives ChecklistItems directly over executors that run their work only when drained, so a test
 * decides when an action runs and when its end is handed back. The tests build the flow from the
 * fixture's executors and surface, act on an item, and read the result from the open count or the
 * surface. settle() has to drain the background executor before the main one, because the end of
 * an action is queued on main by the background work.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "meetings/doubles/RecordingItemActions.h"
#include "model/checklist/ChecklistItems.h"
#include "model/doubles/ScriptedChecklistSurface.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

// The checklist on its own, over a scripted surface showing a meeting's checklist of three items
// and an item client that takes every action.
class ChecklistItemsFlow : public ::testing::Test {
  protected:
    ChecklistItemsFlow() {
        surface.client = client;
        surface.shown = HaloSurface(HaloChecklist{nudge({"t-1", "t-2", "t-3"}, 5)});
    }

    // The open count is passed apart from the ids, since a card may count more open items than it
    // lists.
    static HaloNudge nudge(const std::vector<std::string>& ids, std::int64_t openItemCount) {
        HaloNudge card;
        card.meetingExternalId = "m-1";
        card.openItemCount = openItemCount;
        for (const auto& id : ids) {
            Whisper whisper;
            whisper.text = "Send the deck";
            whisper.ref = Whisper::Ref::task(id);
            card.whispers.push_back(whisper);
        }
        return card;
    }

    std::shared_ptr<ChecklistItems> makeFlow() {
        return std::make_shared<ChecklistItems>(main, background, surface);
    }

    // The action runs, then its end reaches the main thread.
    void settle() {
        background->drain();
        main->drain();
    }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingItemActions> client = std::make_shared<RecordingItemActions>();
    ScriptedChecklistSurface surface;
};

TEST_F(ChecklistItemsFlow, ItIsNotBuiltWithoutBothExecutors) {
    // One executor is missing per case, so each of the two checks is proven by itself.
    const struct {
        const char* name;
        std::shared_ptr<Executor> main;
        std::shared_ptr<Executor> background;
    } cases[] = {{"no main executor", nullptr, background}, {"no background executor", main, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ChecklistItems(c.main, c.background, surface), std::invalid_argument);
    }
}

TEST_F(ChecklistItemsFlow, TheOpenCountLeavesOutItemsDoneOrSnoozed) {
    const auto items = makeFlow();
    items->markDone(Whisper::Ref::task("t-1"));
    // The first action has to end before the second starts, because a tap made while an action is
    // in flight is ignored.
    settle();
    items->snooze(Whisper::Ref::task("t-2"), ChecklistItems::Instant{});
    settle();
    ASSERT_EQ(client->calls(), (std::vector<std::string>{"done t-1", "snooze t-2"}));

    // The card counts 5 open, t-1 is done and t-2 snoozed, so 5 - 2 = 3. Counting the listed rows
    // instead would give 1.
    const HaloNudge fiveOpen = nudge({"t-1", "t-2", "t-3"}, 5);
    EXPECT_EQ(items->openCount(fiveOpen), 3);
    // Both listed items are done or snoozed but the card counts none, so the result must stay at 0
    // and not become -2.
    const HaloNudge noneOpen = nudge({"t-1", "t-2"}, 0);
    EXPECT_EQ(items->openCount(noneOpen), 0);
}

TEST_F(ChecklistItemsFlow, AnActionEndingAfterTheFlowIsGoneChangesNothing) {
    const struct {
        const char* name;
        bool withClient;
    } cases[] = {{"sent to the server", true}, {"failed without a client", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        surface.client = c.withClient ? client : nullptr;
        surface.shown = HaloSurface(HaloChecklist{nudge({"t-1"}, 1)});
        auto items = makeFlow();
        items->markDone(Whisper::Ref::task("t-1"));
        // Copied after the tap, so it already holds what markDone() changed at once, and the
        // comparison below covers just what the end of the action might add.
        const auto shownWhileSending = surface.shown;
        // The test lets go of the flow before settle() runs the queued work, which must then cope
        // with a flow that is gone.
        items.reset();

        settle();

        EXPECT_EQ(surface.shown, shownWhileSending);
    }
}

}  // namespace
}  // namespace ruzovired::testing
