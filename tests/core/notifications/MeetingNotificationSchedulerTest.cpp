/*
 * Tests how the scheduler brings the notification centre into line with a plan. Pending prompts
 * stay only if the plan asks for them, whereas delivered ones stay as long as their meeting is
 * live. Withdrawing a meeting also blocks later placement until it is allowed again. The in-memory
 * centre logs calls as well as contents, which the last test needs to judge a withdrawal that
 * overlaps a placement on another thread.
 */
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "notifications/doubles/InMemoryNotificationCentre.h"
#include "notifications/prompts/MeetingNotificationScheduler.h"

namespace ruzovired {
namespace {

using Ids = std::set<std::string>;

// The tests look at identifiers, so the delay and texts are fixed fillers and only the meeting and
// kind vary.
ScheduledMeetingNotification schedulerPrompt(const std::string& meetingId, MeetingNotificationKind kind) {
    return {.meetingExternalId = meetingId, .kind = kind, .fireAfter = 60, .title = "Sync", .body = "Soon"};
}

class MeetingNotificationSchedulerTest : public ::testing::Test {
  protected:
    std::shared_ptr<InMemoryNotificationCentre> centre_ = std::make_shared<InMemoryNotificationCentre>();
    MeetingNotificationScheduler scheduler_{centre_};
};

TEST_F(MeetingNotificationSchedulerTest, AnEmptyPlanWithdrawsAPendingPromptWhateverTheLiveSet) {
    centre_->addPending("orvik.meeting.m1.tenMinute");
    // m1 is live, but the plan holds no notification for it, and that alone decides for a pending
    // prompt.
    EXPECT_EQ(scheduler_.reconcile({.liveMeetingIds = {"m1"}}), Ids{"orvik.meeting.m1.tenMinute"});
    EXPECT_TRUE(centre_->shown().empty());
}

TEST_F(MeetingNotificationSchedulerTest, OnlyDeliveredPromptsOfMeetingsNoLongerLiveAreWithdrawn) {
    centre_->addDelivered("orvik.meeting.m1.oneMinute");
    centre_->addDelivered("orvik.meeting.m2.tenMinute");
    EXPECT_EQ(scheduler_.reconcile({.liveMeetingIds = {"m1"}}), Ids{"orvik.meeting.m2.tenMinute"});
    EXPECT_EQ(centre_->shown(), Ids{"orvik.meeting.m1.oneMinute"});
}

TEST_F(MeetingNotificationSchedulerTest, OtherNoticesAndUnparsablePromptsStayThroughAReconcile) {
    for (const auto* id :
         {"orvik.notesReady.m1", "orvik.health.bothSilent.1.5", "orvik.upload.stuck.current"}) {
        centre_->addPending(id);
        centre_->addDelivered(id);
    }
    centre_->addDelivered("orvik.meeting.junk");
    scheduler_.reconcile({});
    // The three ids were added both as pending and as delivered, but shown() counts an id once;
    // with the junk prompt that makes four.
    EXPECT_EQ(centre_->shown().size(), 4u);
    // Even with nothing to remove, the reconcile makes one withdrawal call, with an empty set.
    EXPECT_EQ(centre_->withdrawals(), std::vector<Ids>{Ids{}});
}

TEST_F(MeetingNotificationSchedulerTest, WithdrawAllTakesEveryPromptOfOursOnlyAndCallsOnceWhenThereIsNone) {
    // Run on an empty centre first, which accounts for the empty set at the head of the expected
    // withdrawals.
    scheduler_.withdrawAll();
    centre_->addDelivered("orvik.meeting.junk");
    centre_->addPending("orvik.meeting.m1.tenMinute");
    centre_->addPending("orvik.notesReady.m1");
    scheduler_.withdrawAll();
    EXPECT_EQ(centre_->withdrawals(),
              (std::vector<Ids>{Ids{}, Ids{"orvik.meeting.junk", "orvik.meeting.m1.tenMinute"}}));
    EXPECT_EQ(centre_->shown(), Ids{"orvik.notesReady.m1"});
}

TEST_F(MeetingNotificationSchedulerTest, WithdrawingAMeetingAsksForBothOfItsPrompts) {
    scheduler_.withdraw("m1");
    // Both identifiers are built from the meeting id and requested without checking what is shown;
    // here the centre is empty.
    EXPECT_EQ(centre_->withdrawals(),
              std::vector<Ids>{(Ids{"orvik.meeting.m1.tenMinute", "orvik.meeting.m1.oneMinute"})});
}

TEST_F(MeetingNotificationSchedulerTest, AnAnsweredMeetingIsNotPlacedUntilAllowedAgain) {
    const MeetingNotificationPlan plan{
        .notifications = {schedulerPrompt("m1", MeetingNotificationKind::tenMinute)},
        .liveMeetingIds = {"m1"}};
    // The scheduler itself remembers the answer, so the same plan places nothing until allowAgain
    // lifts the block.
    scheduler_.withdraw("m1");
    scheduler_.reconcile(plan);
    EXPECT_TRUE(centre_->shown().empty());

    scheduler_.allowAgain("m1");
    scheduler_.reconcile(plan);
    EXPECT_EQ(centre_->shown(), Ids{"orvik.meeting.m1.tenMinute"});
}

TEST_F(MeetingNotificationSchedulerTest, WithdrawAllDuringAHeldPlacementLeavesNeitherOfTwoPrompts) {
    const MeetingNotificationPlan plan{
        .notifications = {schedulerPrompt("m1", MeetingNotificationKind::tenMinute),
                          schedulerPrompt("m2", MeetingNotificationKind::tenMinute)},
        .liveMeetingIds = {"m1", "m2"}};
    // Stops the reconcile inside its first placement, m1, so that withdrawAll surely lands between
    // the two prompts. withdrawAll must not wait for that placement to finish, or release would
    // never be reached.
    centre_->holdNextPlacement();
    std::thread reconciling([&] { scheduler_.reconcile(plan); });
    centre_->waitUntilHeld();
    scheduler_.withdrawAll();
    centre_->release();
    reconciling.join();

    EXPECT_TRUE(centre_->shown().empty());
    // The final contents cannot tell a prompt never placed from one placed and then removed, so
    // the call log is searched. Placing m1 is allowed, as it had already begun; m2 must not start
    // after the withdrawal.
    for (const auto& call : centre_->calls()) {
        EXPECT_NE(call, "place orvik.meeting.m2.tenMinute");
    }
}

}  // namespace
}  // namespace ruzovired
