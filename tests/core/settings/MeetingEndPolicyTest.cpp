/*
 * Checks the rules that decide whether a recording stops by itself, gets a stop card or is left
 * alone, together with the small value types that carry the reason and the outcome. The decisions
 * are plain functions of the facts passed in, so each test is a table or a few direct calls with
 * no clock and no shared state. The remaining tests pin equality and raw texts, so that two
 * different reasons or outcomes cannot pass for the same one.
 */
#include "settings/MeetingEndPolicy.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

#include "settings/AutoStopOutcome.h"
#include "settings/MeetingStartPolicy.h"
#include "settings/RecordingAutoStop.h"

namespace ruzovired {

// GoogleTest finds this by argument-dependent lookup, so it stays outside the anonymous namespace.
// It also prints the stop reason, which is part of the action's equality.
void PrintTo(const MeetingEndAction& action, std::ostream* out) {
    if (const auto* stop = std::get_if<MeetingEndAction::AutoStop>(&action.value)) {
        *out << "autoStop(" << rawValue(stop->reason) << ")";
    } else if (std::holds_alternative<MeetingEndAction::ShowStopCard>(action.value)) {
        *out << "showStopCard";
    } else {
        *out << "none";
    }
}

namespace {

TEST(MeetingEndPolicy, MeetingEndDecidesFromTheFacts) {
    struct Case {
        bool stopAtMeetingEnd;
        bool isRecording;
        bool callSeen;
        std::optional<double> bothSilentSeconds;
        MeetingEndAction expected;
    };
    const auto none = MeetingEndAction::none();
    const auto card = MeetingEndAction::showStopCard();
    const auto over = MeetingEndAction::autoStop(AutoStopReason::meetingOver);
    // A stop needs 180 s of silence from both sides and no call seen: 179.9 gives the card, 180
    // stops, and 3600 with a call seen gives the card again. An absent or NaN silence also gives
    // the card, so an unknown length never ends a recording.
    const std::vector<Case> cases = {
        {true, false, false, 600, none},
        {true, false, true, std::nullopt, none},
        {false, true, false, 600, none},
        {false, false, false, 600, none},
        {true, true, false, 179.9, card},
        {true, true, false, 180, over},
        {true, true, false, 3600, over},
        {true, true, true, 3600, card},
        {true, true, false, std::nullopt, card},
        {true, true, false, 0, card},
        {true, true, false, std::numeric_limits<double>::quiet_NaN(), card},
    };
    for (const auto& c : cases) {
        // A silence of -1 in the trace stands for an absent value.
        SCOPED_TRACE(::testing::Message()
                     << "stop=" << c.stopAtMeetingEnd << " recording=" << c.isRecording
                     << " callSeen=" << c.callSeen << " silent=" << c.bothSilentSeconds.value_or(-1));
        EXPECT_EQ(
            MeetingEndPolicy::action(c.stopAtMeetingEnd, c.isRecording, c.callSeen, c.bothSilentSeconds),
            c.expected);
    }
    // Pins the constant that the 179.9 and 180 rows above straddle.
    EXPECT_EQ(MeetingEndPolicy::quietBeforeAutoStopSeconds, 180);
}

TEST(MeetingEndPolicy, CallEndStopsOnlyWhenAllowedAndRecording) {
    const auto stop = MeetingEndAction::autoStop(AutoStopReason::callEnded);
    EXPECT_EQ(MeetingEndPolicy::callEndAction(true, true), stop);
    EXPECT_EQ(MeetingEndPolicy::callEndAction(false, true), MeetingEndAction::none());
    EXPECT_EQ(MeetingEndPolicy::callEndAction(true, false), MeetingEndAction::none());
    EXPECT_EQ(MeetingEndPolicy::callEndAction(false, false), MeetingEndAction::none());
    // The reason takes part in equality, so the first check above could not pass with the wrong
    // one.
    EXPECT_NE(stop, MeetingEndAction::autoStop(AutoStopReason::meetingOver));
}

TEST(MeetingStartPolicy, OnlyNeverWithoutAStoredDecisionSkipsArming) {
    // The policy skips arming only while nothing is stored; a stored decision outweighs it.
    EXPECT_TRUE(skipsArming(MeetingStartPolicy::never, false));
    EXPECT_FALSE(skipsArming(MeetingStartPolicy::never, true));
    EXPECT_FALSE(skipsArming(MeetingStartPolicy::ask, false));
    EXPECT_FALSE(skipsArming(MeetingStartPolicy::ask, true));
}

TEST(AutoStopReason, BuildsOnlyFromItsOwnTexts) {
    EXPECT_EQ(rawValue(AutoStopReason::callEnded), "callEnded");
    EXPECT_EQ(rawValue(AutoStopReason::meetingOver), "meetingOver");
    EXPECT_EQ(autoStopReasonFromRawValue("meetingOver"), AutoStopReason::meetingOver);
    EXPECT_EQ(autoStopReasonFromRawValue("callEnded"), AutoStopReason::callEnded);
    // A near name and a wrong capital are both refused, so matching is exact.
    EXPECT_FALSE(autoStopReasonFromRawValue("meetingEnded"));
    EXPECT_FALSE(autoStopReasonFromRawValue("CallEnded"));
}

TEST(RecordingAutoStop, EqualityCoversEveryField) {
    const auto id = Uuid::random();
    const RecordingAutoStop base{AutoStopReason::callEnded, id, "evt-1", "Zoom"};
    EXPECT_EQ(base, (RecordingAutoStop{AutoStopReason::callEnded, id, "evt-1", "Zoom"}));
    // Each row differs from base in one field, so a field left out of the comparison would make
    // its row equal and fail. The optional texts are also tried as absent.
    const std::vector<RecordingAutoStop> others = {
        {AutoStopReason::meetingOver, id, "evt-1", "Zoom"},
        {AutoStopReason::callEnded, Uuid::random(), "evt-1", "Zoom"},
        {AutoStopReason::callEnded, id, std::nullopt, "Zoom"},
        {AutoStopReason::callEnded, id, "evt-1", "Teams"},
        {AutoStopReason::callEnded, id, "evt-1", std::nullopt},
    };
    for (const auto& other : others) {
        EXPECT_NE(base, other);
    }
}

TEST(AutoStopOutcome, EqualityCoversCaseAndKept) {
    EXPECT_EQ(AutoStopOutcome::finalized(true), AutoStopOutcome::finalized(true));
    EXPECT_NE(AutoStopOutcome::finalized(true), AutoStopOutcome::finalized(false));
    // A finalized outcome with a false flag must not be taken for an undone one.
    EXPECT_NE(AutoStopOutcome::finalized(false), AutoStopOutcome::undone());
    EXPECT_EQ(AutoStopOutcome::undone(), AutoStopOutcome::undone());
}

}  // namespace
}  // namespace ruzovired
