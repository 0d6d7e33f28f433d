/*
 * Checks the same decisions inside a full MenuBarModel, where a skip or an arm has to reach the
 * real consent store, the pending question and the armed starts. Tests build the model, reach the
 * flow through flowMap() and call settle() where the effect is posted for later; checks made
 * without it cover what happens at once.
 */
#include "app/model/RecordingFlowsFixture.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmedStarts.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/services/ServerStack.h"

namespace ruzovired::testing {
namespace {

constexpr const char* adhocCallId = "adhoc-0e4b6a1c-1111-4222-8333-444455556666";

class MenuBarModelDecisions : public RecordingFlowsFixture {};

TEST_F(MenuBarModelDecisions, SkippingAnAdhocQuestionStoresNoAnswer) {
    auto& built = buildFlows();
    RuzoviredMeeting call;
    call.externalId = adhocCallId;
    built.setPendingConsent(call);

    built.flowMap().meetingDecisions().skipConsent();
    settle();

    EXPECT_FALSE(built.pendingConsent());
    EXPECT_FALSE(built.flowMap().serverStack().consentStore()->decision(adhocCallId));
}

TEST_F(MenuBarModelDecisions, SkippingTheGatedMeetingClosesTheQuestionAndStoresTheSkip) {
    auto& built = buildFlows();
    built.setPendingConsent(meeting("m-1", 600));

    built.flowMap().meetingDecisions().skipConsent();

    EXPECT_FALSE(built.pendingConsent());
    // Read without settle(), so both the closing and the store write must happen inside the call.
    const auto stored = built.flowMap().serverStack().consentStore()->decision("m-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, ConsentDecision("m-1", ConsentOutcome::skip, "hash-m-1", clockNow, 3));
}

TEST_F(MenuBarModelDecisions, WithoutAPollerASkipRearmsButAnUnskipDoesNot) {
    auto& built = buildFlows();
    decide("m-1", ConsentOutcome::record);
    poll({meeting("m-1", 600)});
    // Makes sure a start is armed first; otherwise the empty list after the skip would prove
    // nothing.
    ASSERT_EQ(built.flowMap().armedStarts().tasks().size(), 1u);
    built.flowMap().serverStack().stopCapturePipeline();
    settle();

    built.flowMap().meetingDecisions().skipMeeting(meeting("m-1", 600));
    settle();
    EXPECT_TRUE(built.flowMap().armedStarts().tasks().empty()) << "the skip re-armed";

    // Puts back an answer that a re-arm could act on. The un-skip names "m-2" so that this record
    // stays stored, and the list stays empty only because no re-arm happens.
    decide("m-1", ConsentOutcome::record);
    built.flowMap().meetingDecisions().unskipMeeting("m-2");
    settle();
    EXPECT_TRUE(built.flowMap().armedStarts().tasks().empty()) << "nothing re-armed after the un-skip";
}

TEST_F(MenuBarModelDecisions, ArmingStoresTheGivenAnswerAndArmsAtOnce) {
    auto& built = buildFlows();
    poll({meeting("m-1", 600)});
    const Instant decidedAt = clockNow - std::chrono::seconds(5);

    built.flowMap().meetingDecisions().armMeeting(meeting("m-1", 600), 2, decidedAt);

    EXPECT_EQ(*built.flowMap().serverStack().consentStore()->decision("m-1"),
              ConsentDecision("m-1", ConsentOutcome::record, "hash-m-1", decidedAt, 2));
    EXPECT_EQ(built.flowMap().armedStarts().tasks().size(), 1u);
    // The one timer is set for the meeting's start, 600 seconds on, and not for the earlier
    // decidedAt.
    EXPECT_EQ(armedTimers.pending(), std::vector<Instant>{at(600)});
}

}  // namespace
}  // namespace ruzovired::testing
