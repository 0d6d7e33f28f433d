/*
 * Exercises arming within the whole model, from a poll to a started recording. A poll brings
 * meetings, the pass that follows promotes one and sets timers for meetings answered with record,
 * and a timer's wake mints and captures. Time moves when a test calls `advanceTo`, and `settle`
 * lets the queued work finish before results are read. The first group looks at promotion and
 * health, the later ones at the timers, including a poll clock that drifts from the local one.
 */
#include "app/model/RecordingFlowsFixture.h"
#include "consent/doubles/InMemoryConsentStore.h"
#include "model/ModelFlowMap.h"
#include "model/arming/ArmedStarts.h"
#include "model/arming/ArmingPass.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/polling/PollOutcomes.h"
#include "model/recording/RecordingStart.h"
#include "model/services/ServerStack.h"

namespace ruzovired::testing {
namespace {

// Expected both as the model's last error and as the refusal notice, so the two are held to the
// same wording.
constexpr const char* armingPaused =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";

class MenuBarModelArming : public RecordingFlowsFixture {};

// The hour's limit is inclusive: 3600 seconds ahead is promoted, 3601 is not. A running meeting
// has no such limit on how long ago it began; the last case started 7200 seconds ago, lasts 9000
// and so has 1800 left.
TEST_F(MenuBarModelArming, TheNextMeetingIsPromotedWithinTheHourOrWhileItRuns) {
    const struct {
        const char* name;
        double startsIn;
        double lasts;
        bool promoted;
    } cases[] = {
        {"starting in exactly an hour", 3600, 1800, true},
        {"starting a second later", 3601, 1800, false},
        {"in progress for two hours", -7200, 9000, true},
    };
    auto& built = buildFlows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto planned = meeting("m-1", c.startsIn);
        planned.endsAt = at(c.startsIn + c.lasts);
        poll({planned});
        EXPECT_EQ(built.promotedMeetingId(), c.promoted ? std::optional<std::string>("m-1") : std::nullopt);
    }
}

TEST_F(MenuBarModelArming, AStoredSkipPassesThePromotionToTheNextMeeting) {
    auto& built = buildFlows();
    // Decided before the poll, so the pass that the poll triggers already finds the skip.
    decide("m-1", ConsentOutcome::skip);
    poll({meeting("m-1", 600), meeting("m-2", 900)});
    EXPECT_EQ(built.promotedMeetingId(), "m-2");
}

// The never policy answers for the user by storing a skip, and that pass promotes nothing. The
// skip brings about a reshape, and this next pass moves on to m-2.
TEST_F(MenuBarModelArming, TheNeverPolicySkipsAnUndecidedNextMeetingAndPromotesNothingUntilTheNextPass) {
    auto& built = buildFlows();
    built.settingsDidChange([] {
        RuzoviredSettings settings;
        settings.meetingStartPolicy = MeetingStartPolicy::never;
        return settings;
    }());
    // Without an answer of its own m-2 would be skipped by the policy as well once its turn came.
    decide("m-2", ConsentOutcome::record);

    poll({meeting("m-1", 600), meeting("m-2", 900)});

    EXPECT_FALSE(built.promotedMeetingId());
    const auto stored = built.flowMap().serverStack().consentStore()->decision("m-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->outcome, ConsentOutcome::skip);
    EXPECT_EQ(stored->disclosureTextVersion, 3);
    settle();
    EXPECT_EQ(built.promotedMeetingId(), "m-2") << "the reshape after the skip is the next pass";
}

// The switch stops the arming, not the answer: no meeting will record and no timer is set, while
// m-1 remains among the committed ones. Lifting the pause would thus not need the user to decide
// again.
TEST_F(MenuBarModelArming, UnderTheKillSwitchNothingIsArmed) {
    auto& built = buildFlows();
    decide("m-1", ConsentOutcome::record);
    built.setKillSwitchOn(true);

    poll({meeting("m-1", 600)}, {MeetingPoller::PollOutcome::SkippedRecordingDisabled{}});

    EXPECT_TRUE(built.flowMap().armedStarts().willRecordIds(clockNow).empty());
    EXPECT_TRUE(built.flowMap().armedStarts().tasks().empty());
    EXPECT_TRUE(armedTimers.pending().empty());
    EXPECT_EQ(built.flowMap().armedStarts().committedRecordIds(), std::set<std::string>{"m-1"})
        << "the answer itself stands";
}

TEST_F(MenuBarModelArming, AnArmedHealthLeftWithoutItsMeetingKeepsOnlyItsAmberReasons) {
    const struct {
        const char* name;
        std::vector<HealthReason> reasons;
        RecordingHealthState expected;
    } cases[] = {
        {"amber reasons stay as a problem",
         {HealthReason::diskLow},
         RecordingHealthState::problem({HealthReason::diskLow})},
        {"no reasons go idle", {}, RecordingHealthState::idle()},
    };
    auto& built = buildFlows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Arms the health by hand with no meeting polled, so the pass finds an armed state that
        // belongs to nothing. Low disk space survives as a problem; with no reasons left the
        // health goes idle.
        health->health()->goArmed(PreMeetingCheckResult::evaluate(c.reasons));
        built.flowMap().armingPass().update(clockNow);
        EXPECT_EQ(healthState(), c.expected);
    }
}

TEST_F(MenuBarModelArming, ARefusalHoldsTheProblemUntilALaterPassFindsTheCheckNoLongerRed) {
    // Set before the flows are built so that they use it. The missing audio capture permission is
    // a reason that does not turn the check red, which is why the health can end up armed and
    // still carry it.
    permissions = std::make_shared<FixedPermissionInspector>(true, false);
    auto& built = buildFlows();
    poll({meeting("m-1", 600)});
    built.flowMap().recordingStart().announceRefusal("Not paired \u2014 sign in before recording.",
                                                     {HealthReason::notPaired});
    const Instant refusedAt = clockNow;
    ASSERT_EQ(built.startRefusedAt(), refusedAt);

    // The pass runs at exactly the refusal's time, which does not count as later. Otherwise a pass
    // at that same moment would wipe the problem before it was seen.
    built.flowMap().armingPass().update(refusedAt);
    EXPECT_TRUE(healthState().is<RecordingHealthState::Problem>()) << "held at the refusal's own time";
    EXPECT_EQ(built.startRefusedAt(), refusedAt);

    // One second later the check is evaluated again, is not red, and the refusal's time is cleared
    // along with the problem.
    built.flowMap().armingPass().update(refusedAt + std::chrono::seconds(1));
    EXPECT_FALSE(built.startRefusedAt());
    EXPECT_EQ(healthState(), RecordingHealthState::armed(PreMeetingCheckResult::evaluate(
                                 std::vector{HealthReason::audioCapturePermissionMissing})));
}

// The mint answers successfully from the start, so when a test expects no request or no recording,
// the cause lies in the arming and not in the server.
class MenuBarModelArmedStarts : public RecordingFlowsFixture {
  protected:
    void SetUp() override { server.script("POST", mintPath, LoopbackAnswer::json(200, mintAnswer())); }
};

// The timer stands at the meeting's start, not earlier: one second before, nothing is captured. At
// the start a single mint is made, the meeting passes from starting to recording, and its task is
// gone.
TEST_F(MenuBarModelArmedStarts, AnArmedMeetingIsMintedAndCapturedAtItsStart) {
    auto& built = buildFlows();
    decide("m-1", ConsentOutcome::record);
    poll({meeting("m-1", 90)});
    EXPECT_EQ(armedTimers.pending(), std::vector<Instant>{at(90)});

    advanceTo(89);
    settle();
    EXPECT_TRUE(session().started.empty());
    advanceTo(90);
    settle();

    EXPECT_EQ(session().started, std::vector<std::string>{"m-1"});
    EXPECT_EQ(requests("POST", mintPath), 1u);
    EXPECT_EQ(built.recordingMeetingId(), "m-1");
    EXPECT_FALSE(built.startingMeetingId());
    EXPECT_TRUE(built.flowMap().armedStarts().tasks().empty());
}

TEST_F(MenuBarModelArmedStarts, AMovedMeetingStartsAtItsNewTimeOnly) {
    buildFlows();
    decide("m-1", ConsentOutcome::record);
    poll({meeting("m-1", 90)});
    poll({meeting("m-1", 300)});
    // The second poll replaces the timer instead of adding one. Were the old one left at 90, the
    // meeting would start 210 seconds too early.
    EXPECT_EQ(armedTimers.pending(), std::vector<Instant>{at(300)});

    advanceTo(90);
    settle();
    EXPECT_TRUE(session().started.empty());
    advanceTo(300);
    settle();
    EXPECT_EQ(session().started, std::vector<std::string>{"m-1"});
}

TEST_F(MenuBarModelArmedStarts, OnlyAFutureRecordAnswerSetsATimer) {
    const struct {
        const char* name;
        std::optional<ConsentOutcome> answer;
        double startsIn;
        std::vector<double> timers;
    } cases[] = {
        {"skipped", ConsentOutcome::skip, 90, {}},
        {"undecided", std::nullopt, 90, {}},
        {"starting now", ConsentOutcome::record, 0, {}},
        {"half a second ahead", ConsentOutcome::record, 0.5, {0.5}},
    };
    auto& built = buildFlows();
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own id, because answers stay in the store and would otherwise decide
        // the next case.
        const std::string id = "case-" + std::to_string(++index);
        if (c.answer)
            decide(id, *c.answer);
        poll({meeting(id, c.startsIn)});
        std::vector<Instant> expected;
        for (const double seconds : c.timers)
            expected.push_back(at(seconds));
        EXPECT_EQ(armedTimers.pending(), expected);
        EXPECT_EQ(built.flowMap().armedStarts().tasks().size(), expected.size());
        // An empty poll takes the case's meeting away and with it any timer, so the next case
        // starts with none pending.
        poll({});
    }
}

TEST_F(MenuBarModelArmedStarts, TheKillSwitchAtTheStartRefusesWithThePausedSentence) {
    auto& built = buildFlows();
    decide("m-1", ConsentOutcome::record);
    poll({meeting("m-1", 90)});
    // Turned on after the timer was set, so it has to be looked at again when the timer wakes. The
    // refusal comes before the mint, hence no request, and is both kept as the last error and
    // announced.
    built.setKillSwitchOn(true);

    advanceTo(90);
    settle();

    EXPECT_TRUE(session().started.empty());
    EXPECT_EQ(requests("POST", mintPath), 0u);
    EXPECT_EQ(built.lastError(), armingPaused);
    EXPECT_EQ(healthState(), RecordingHealthState::problem({HealthReason::recordingDisabledByOrg}));
    EXPECT_EQ(refusalNotices, std::vector<std::string>{armingPaused});
}

// The skip is held in memory when the store refuses it, and it outranks the stored record answer.
// Without that the next pass would read record again and the meeting would be captured against the
// user's word.
TEST_F(MenuBarModelArmedStarts, ASkipThatCannotBeSavedStillKeepsTheArmedMeetingFromRecording) {
    auto& built = buildFlows();
    auto answers = std::make_shared<InMemoryConsentStore>();
    // Swapped in before the poll, so the timer is set from an answer in a store whose writes the
    // test can turn off.
    built.flowMap().armingPass().consentDecisions().setStore(answers);
    answers->save(ConsentDecision("m-1", ConsentOutcome::record, std::nullopt, clockNow, 3));
    poll({meeting("m-1", 90)});
    ASSERT_EQ(built.flowMap().armedStarts().tasks().size(), 1u);

    answers->refuseWrites = true;
    built.flowMap().meetingDecisions().skipMeeting(meeting("m-1", 90));
    settle();
    EXPECT_TRUE(built.flowMap().armedStarts().tasks().empty())
        << "the pass after the skip cancelled the timer";
    advanceTo(90);
    settle();

    EXPECT_TRUE(session().started.empty());
    EXPECT_EQ(requests("POST", mintPath), 0u);
    EXPECT_EQ(answers->decision("m-1")->outcome, ConsentOutcome::record)
        << "the file itself still says record";

    // Once writes work again the forget reaches the store too, so neither the held skip nor the
    // older record answer is left for m-1.
    answers->refuseWrites = false;
    built.flowMap().meetingDecisions().unskipMeeting("m-1");
    EXPECT_FALSE(built.flowMap().armingPass().consentDecisions().decision("m-1"))
        << "a forget that succeeds drops the held skip";
}

// Each poll measures the server's clock anew, so the poll clock can move between the pass that set
// an armed timer and the timer's wake.
struct PollClockMove {
    const char* name;
    double laterReadingOffset;  // the later poll's reading against the local clock, in seconds
    double startsAtLocal;       // when the recording starts on the local clock, the meeting being at 90
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name where it
// would otherwise dump the struct's bytes.
void PrintTo(const PollClockMove& move, std::ostream* out) {
    *out << move.name;
}

class MenuBarModelArmedStartOnAMovedPollClock : public MenuBarModelArmedStarts,
                                                public ::testing::WithParamInterface<PollClockMove> {};

// The poll clock is the local clock plus the later offset. A quarter second behind, a timer waking
// at local 90 reads 89.75 there, so the start must wait until 90.25. A quarter second ahead, the
// start falls at local 89.75, yet 90 is expected, the time the first poll's timer was set for.
TEST_P(MenuBarModelArmedStartOnAMovedPollClock, TheMeetingStartsOnceWhenItsStartComesOnThePollClock) {
    const PollClockMove& move = GetParam();
    auto& built = buildFlows();
    decide("m-1", ConsentOutcome::record);
    poll({meeting("m-1", 90)});
    // The second poll is applied by hand, because its server reading must differ from the local
    // clock while the meeting stays at 90.
    poller().snapshot = MeetingPoller::PollSnapshot{{meeting("m-1", 90)}, at(move.laterReadingOffset)};
    built.flowMap().pollOutcomes().apply({MeetingPoller::PollOutcome::Polled{1}}, pollers->back());

    // One millisecond short of the expected start. In the case that runs behind, local 90 has
    // already passed by now, so this also shows that an early wake neither records nor drops the
    // task.
    advanceTo(move.startsAtLocal - 0.001);
    settle();
    EXPECT_TRUE(session().started.empty()) << "never before the start on the poll clock";
    EXPECT_EQ(built.flowMap().armedStarts().tasks().size(), 1u) << "still armed";
    advanceTo(move.startsAtLocal);
    settle();

    EXPECT_EQ(session().started, std::vector<std::string>{"m-1"});
    EXPECT_EQ(requests("POST", mintPath), 1u);
    EXPECT_TRUE(built.flowMap().armedStarts().tasks().empty());
    EXPECT_TRUE(armedTimers.pending().empty());
}

// The struct's name becomes part of the test's name, where GoogleTest allows no spaces; hence the
// words run together.
INSTANTIATE_TEST_SUITE_P(PollClock, MenuBarModelArmedStartOnAMovedPollClock,
                         ::testing::Values(PollClockMove{"unmoved", 0, 90},
                                           PollClockMove{"aQuarterSecondBehind", -0.25, 90.25},
                                           PollClockMove{"aQuarterSecondAhead", 0.25, 90}),
                         [](const ::testing::TestParamInfo<PollClockMove>& info) { return info.param.name; });

}  // namespace
}  // namespace ruzovired::testing
