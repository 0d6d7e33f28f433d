/*
 * Runs MeetingDecisions over in-memory doubles and checks what each decision stores, which flow it
 * calls and what it puts off. Immediate effects are read from the consent store, the recorded flow
 * calls and the scripted model. Work posted to the main executor shows only after drain(), and
 * prompt follow-ups only after runPromptFollowUps(), so the point at which a test looks is part of
 * what it proves. The clock is fixed, so whether a meeting has started depends only on the offset
 * a case gives it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "consent/doubles/InMemoryConsentStore.h"
#include "model/decisions/MeetingDecisions.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedMeetingDecisionsModel.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Instant = MeetingDecisions::Instant;
using Calls = std::vector<std::string>;

// The injected clock and the seeded answers share this instant, so whole decisions can be compared
// for equality, time included.
const Instant decidedNow = std::chrono::system_clock::from_time_t(1'800'000'000);

// The hash is derived from the id, so a decision stored for "m-1" is expected to carry "hash-m-1".
// An offset of 600 starts the meeting ten minutes after the fixed clock and -60 a minute before
// it; without an offset startsAt is left as constructed.
RuzoviredMeeting decisionsMeeting(const std::string& id, std::optional<int> startsInSeconds = std::nullopt) {
    RuzoviredMeeting meeting;
    meeting.externalId = id;
    meeting.attendeeSetHash = "hash-" + id;
    if (startsInSeconds)
        meeting.startsAt = decidedNow + std::chrono::seconds(*startsInSeconds);
    return meeting;
}

// The decisions on their own, over a scripted model whose answers live in memory: follow-ups posted
// to the main thread run when the test drains it, the prompt follow-ups when the test runs them.
class MeetingDecisionsTest : public ::testing::Test {
  protected:
    // The model gets the same store the tests hold in `file`, so an answer seeded there is the one
    // the flow reads, and a decision it saves can be read back.
    MeetingDecisionsTest() { model.decisions.setStore(file); }

    // Each call gives a new struct, so a test can take one collaborator out without touching the
    // rest, while the executor and flows inside it are still the fixture's own and can be
    // inspected.
    MeetingDecisions::Dependencies dependencies() {
        return {.mainExecutor = main, .flows = flows, .now = [] { return decidedNow; }};
    }

    // Puts an answer straight into the store without going through the flow under test. A version
    // other than the default 3 lets a test see that the stored version is carried on.
    void answer(const std::string& id, ConsentOutcome outcome, std::int64_t version = 3) {
        file->save(ConsentDecision(id, outcome, "hash-" + id, decidedNow, version));
    }

    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<InMemoryConsentStore> file = std::make_shared<InMemoryConsentStore>();
    ScriptedMeetingDecisionsModel model;
    // Declared last because members are initialized in declaration order: dependencies() copies
    // `main` and `flows`, and the constructor takes `model`. Moved above them, it would read
    // members that do not exist yet. Destruction runs in reverse, so the flow goes before the
    // model.
    std::shared_ptr<MeetingDecisions> decisions = std::make_shared<MeetingDecisions>(dependencies(), model);
};

TEST_F(MeetingDecisionsTest, IsNotBuiltWithoutItsCollaborators) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*remove)(MeetingDecisions::Dependencies&);
    };
    const std::vector<Case> cases = {
        {"main executor", [](MeetingDecisions::Dependencies& d) { d.mainExecutor.reset(); }},
        {"model's operations", [](MeetingDecisions::Dependencies& d) { d.flows.reset(); }},
        {"clock", [](MeetingDecisions::Dependencies& d) { d.now = nullptr; }},
    };
    for (const auto& c : cases) {
        // A full set is made for each case, so the one collaborator removed is the only thing that
        // can cause the throw.
        auto deps = dependencies();
        c.remove(deps);
        EXPECT_THROW(MeetingDecisions(deps, model), std::invalid_argument) << c.name;
    }
}

TEST_F(MeetingDecisionsTest, ARecordRequestAsksArmsStartsOrRefusesAccordingToTheStoredAnswer) {
    struct Case {
        const char* name;
        // Empty means the store holds no answer for "m-1", which is a different case from a stored
        // skip.
        std::optional<ConsentOutcome> stored;
        bool killSwitch;
        bool pressed;
        std::optional<int> startsIn;
        // The meeting the consent question is about afterwards; it was about "m-0".
        std::optional<std::string> question;
        std::optional<std::string> lastError;
        Calls flowCalls;
    };
    const std::string paused = "Recording is paused for your organization — ask an admin to re-enable it.";
    const std::string refresh = "refreshRecordedMeetings";
    // The answer is stored with version 2, so "v2" in the expected calls shows that the stored
    // version is passed on. An unpressed record arms at 600 and starts at -60; a pressed one
    // starts even at 600. With the kill switch on, a record or a missing answer sets the error and
    // leaves the question at "m-0", while a skip still closes it without an error. The refresh
    // comes first in every case, refusals included.
    const std::vector<Case> cases = {
        {"no answer asks", std::nullopt, false, false, 600, "m-1", std::nullopt, {refresh}},
        {"a skip closes the question",
         ConsentOutcome::skip,
         false,
         false,
         600,
         std::nullopt,
         std::nullopt,
         {refresh}},
        {"a record ahead of the start arms",
         ConsentOutcome::record,
         false,
         false,
         600,
         "m-0",
         std::nullopt,
         {refresh, "armMeeting m-1 v2"}},
        {"a record once started starts",
         ConsentOutcome::record,
         false,
         false,
         -60,
         "m-0",
         std::nullopt,
         {refresh, "startAgreedRecording m-1 v2 unpressed"}},
        {"a pressed record starts at once",
         ConsentOutcome::record,
         false,
         true,
         600,
         "m-0",
         std::nullopt,
         {refresh, "startAgreedRecording m-1 v2 pressed"}},
        {"the kill switch refuses a record",
         ConsentOutcome::record,
         true,
         true,
         600,
         "m-0",
         paused,
         {refresh}},
        {"the kill switch refuses an unanswered meeting",
         std::nullopt,
         true,
         false,
         600,
         "m-0",
         paused,
         {refresh}},
        {"the kill switch lets a skip close the question",
         ConsentOutcome::skip,
         true,
         false,
         600,
         std::nullopt,
         std::nullopt,
         {refresh}},
    };
    for (const auto& c : cases) {
        // An answer left from the case before would break the cases that need none, so the store
        // is replaced, and the model must be given the new one because it still holds the old.
        file = std::make_shared<InMemoryConsentStore>();
        model.decisions.setStore(file);
        if (c.stored)
            answer("m-1", *c.stored, 2);
        model.killSwitch = c.killSwitch;
        model.lastError.reset();
        // Starting from a question about "m-0" keeps three results apart: "m-1" means the flow
        // asked, "m-0" that it left the question alone, and empty that it closed it.
        model.consent = decisionsMeeting("m-0");
        flows->calls.clear();

        decisions->recordRequested(decisionsMeeting("m-1", c.startsIn), c.pressed);

        // Compares ids as optionals, so a closed question compares as empty and is never
        // dereferenced.
        EXPECT_EQ(model.consent ? std::optional(model.consent->externalId) : std::nullopt, c.question)
            << c.name;
        EXPECT_EQ(model.lastError, c.lastError) << c.name;
        EXPECT_EQ(flows->calls, c.flowCalls) << c.name;
    }
}

TEST_F(MeetingDecisionsTest, ARecordRequestForAMeetingAlreadyUnderWayOrRecordedAsksNothing) {
    struct Case {
        const char* name;
        void (*set)(ScriptedMeetingDecisionsModel&);
        Calls flowCalls;
        bool questionStays;
    };
    // A meeting that is recording or starting ends the request before the refresh, and its
    // question stays. A recorded one is recognized after the refresh has been asked for, and its
    // question is closed.
    const std::vector<Case> cases = {
        {"recording", [](ScriptedMeetingDecisionsModel& m) { m.recording = "m-1"; }, {}, true},
        {"starting", [](ScriptedMeetingDecisionsModel& m) { m.starting = "m-1"; }, {}, true},
        {"recorded",
         [](ScriptedMeetingDecisionsModel& m) { m.recorded = {"m-1"}; },
         {"refreshRecordedMeetings"},
         false},
    };
    for (const auto& c : cases) {
        // A new model for each case, since the ids a case sets are not undone. No store is set on
        // it, so the outcome has to come from those ids.
        ScriptedMeetingDecisionsModel scripted;
        auto flow = std::make_shared<MeetingDecisions>(dependencies(), scripted);
        c.set(scripted);
        scripted.consent = decisionsMeeting("m-1");
        flows->calls.clear();

        flow->recordRequested(decisionsMeeting("m-1", 600), false);

        EXPECT_EQ(flows->calls, c.flowCalls) << c.name;
        EXPECT_EQ(scripted.consent.has_value(), c.questionStays) << c.name;
    }
}

TEST_F(MeetingDecisionsTest, ASkipIsStoredAndClosesItsQuestionThenSettlesThePromptsThenReshapesTheRows) {
    model.consent = decisionsMeeting("m-1");

    decisions->skipMeeting(decisionsMeeting("m-1"));

    EXPECT_EQ(*file->decision("m-1"), ConsentDecision("m-1", ConsentOutcome::skip, "hash-m-1", decidedNow,
                                                      MeetingDecisions::currentDisclosureTextVersion));
    EXPECT_FALSE(model.consent);
    // Only the store and the question change during the call itself; the prompts are untouched
    // until the main executor runs.
    EXPECT_TRUE(model.calls.empty());
    main->drain();
    EXPECT_EQ(model.calls, Calls{"settle skip m-1"});
    model.runPromptFollowUps();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The reshape appears only now, which shows that it waits for the prompts to be settled.
    EXPECT_EQ(model.calls, (Calls{"settle skip m-1", "reshape"}));
}

TEST_F(MeetingDecisionsTest, ASkipOfAnotherMeetingLeavesTheQuestionOpen) {
    model.consent = decisionsMeeting("m-2");
    decisions->skipMeeting(decisionsMeeting("m-1"));
    // The skip names "m-1" while the open question is about "m-2", so closing has to depend on the
    // id and not merely on a question being open.
    EXPECT_EQ(model.consent->externalId, "m-2");
}

TEST_F(MeetingDecisionsTest, SkippingTheQuestionOfAnAdhocCallStoresNothingAndSettlesNothing) {
    model.consent = decisionsMeeting("adhoc-0e4b6a1c-1111-4222-8333-444455556666");

    decisions->skipConsent();
    // Drained before the checks so that a settle posted by mistake would show up in model.calls.
    main->drain();

    EXPECT_FALSE(model.consent);
    EXPECT_FALSE(file->decision("adhoc-0e4b6a1c-1111-4222-8333-444455556666"));
    EXPECT_TRUE(model.calls.empty());
}

TEST_F(MeetingDecisionsTest, SkippingTheNextMeetingSkipsThePolledMeetingOnlyWhenThereIsOne) {
    // `next` holds only an id. The skip needs the meeting itself from the polled list, so the
    // first call stores nothing and the second, with "m-2" polled, stores the skip.
    model.next = "m-2";
    decisions->skipNextMeeting();
    EXPECT_FALSE(file->decision("m-2")) << "not polled";

    model.polled = {decisionsMeeting("m-2")};
    decisions->skipNextMeeting();
    EXPECT_EQ(file->decision("m-2")->outcome, ConsentOutcome::skip);
}

TEST_F(MeetingDecisionsTest, AnUnskipForgetsTheAnswerAndReshapesOnlyWithAPoller) {
    for (const bool poller : {true, false}) {
        // Seeded in each pass because the pass before has forgotten the answer.
        answer("m-1", ConsentOutcome::skip);
        model.poller = poller;
        model.calls.clear();

        decisions->unskipMeeting("m-1");
        model.runPromptFollowUps();

        EXPECT_FALSE(file->decision("m-1"));
        const Calls expected = poller ? Calls{"forget m-1", "reshape"} : Calls{"forget m-1"};
        EXPECT_EQ(model.calls, expected) << poller;
    }
}

TEST_F(MeetingDecisionsTest, AnUnskipTheStoreCannotForgetChangesNothingElse) {
    answer("m-1", ConsentOutcome::skip);
    // Set after the seeding, since the seeded answer has to get into the store first.
    file->refuseWrites = true;

    decisions->unskipMeeting("m-1");
    // Both queues are run, so a follow-up scheduled despite the failed forget would be caught.
    model.runPromptFollowUps();
    main->drain();

    EXPECT_EQ(file->decision("m-1")->outcome, ConsentOutcome::skip);
    EXPECT_TRUE(model.calls.empty()) << ::testing::PrintToString(model.calls);
}

TEST_F(MeetingDecisionsTest, ArmingStoresTheGivenAnswerRearmsAtOnceAndReshapesLater) {
    // Five seconds before the fixed clock, so the stored time shows that the caller's instant is
    // kept and not replaced by the current one.
    const Instant decidedAt = decidedNow - std::chrono::seconds(5);

    decisions->armMeeting(decisionsMeeting("m-1"), 2, decidedAt);

    EXPECT_EQ(*file->decision("m-1"),
              ConsentDecision("m-1", ConsentOutcome::record, "hash-m-1", decidedAt, 2));
    // The re-arm is there before any drain, so it belongs to the call itself; the reshape is
    // posted to the main executor.
    EXPECT_EQ(model.calls, Calls{"rearm"});
    main->drain();
    EXPECT_EQ(model.calls, (Calls{"rearm", "reshape"}));
}

TEST_F(MeetingDecisionsTest, AConfirmedMeetingIsMarkedStartingAndMintedWithTheCurrentDisclosure) {
    decisions->commitConfirmed(decisionsMeeting("m-1"), decidedNow);
    // The meeting is marked as starting at once, while the mint waits for the main executor.
    EXPECT_EQ(model.starting, "m-1");
    EXPECT_TRUE(model.calls.empty());
    main->drain();
    EXPECT_EQ(model.calls, Calls{"mint m-1 v3 ask"});
}

TEST_F(MeetingDecisionsTest, AnAgreedRecordingMintsWithoutAnAuthorizationAndIsCheckedWithOne) {
    struct Case {
        const char* name;
        bool authorized;
        bool refused;
        Calls calls;
    };
    // Without an authorization the flow goes straight to a mint with version 2, the one passed in.
    // With one it checks first and starts only if the check is not refused, so a refusal leaves
    // the check as the last call.
    const std::vector<Case> cases = {
        {"no authorization", false, false, {"mint m-1 v2 ask"}},
        {"authorized", true, false, {"check m-1", "start m-1"}},
        {"authorized but refused", true, true, {"check m-1"}},
    };
    for (const auto& c : cases) {
        model.authorized = c.authorized ? std::set<std::string>{"m-1"} : std::set<std::string>{};
        model.refuseStart = c.refused;
        model.calls.clear();

        decisions->startAgreedRecording(decisionsMeeting("m-1"), 2, true);
        main->drain();

        EXPECT_EQ(model.calls, c.calls) << c.name;
    }
}

TEST_F(MeetingDecisionsTest, FollowUpsDoNothingOnceTheFlowIsGone) {
    decisions->skipMeeting(decisionsMeeting("m-1"));
    decisions->armMeeting(decisionsMeeting("m-2"), 3, decidedNow);
    // Runs the skip's settle and the arm's reshape. The skip's own reshape is still held among the
    // prompt follow-ups, and the commit below leaves a mint on the main executor, so both kinds of
    // follow-up are waiting when the flow goes.
    main->drain();
    model.calls.clear();
    decisions->commitConfirmed(decisionsMeeting("m-3"), decidedNow);

    // The fixture holds the flow's owning pointer, so this destroys it unless a queued follow-up
    // keeps it alive. Running both queues afterwards must then add no call.
    decisions.reset();
    main->drain();
    model.runPromptFollowUps();

    EXPECT_TRUE(model.calls.empty());
}

}  // namespace
}  // namespace ruzovired::testing
