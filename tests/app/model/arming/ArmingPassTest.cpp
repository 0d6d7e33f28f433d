/*
 * Puts ArmingPass through its entry points (a plain pass, a poll, a reshape, the check before a
 * recording, the consent answers) with a scripted model on the other side. Tests set fields on the
 * model as input, run the pass, then read back what it wrote there: the promoted meeting, the
 * refusals and `lines`, the ordered log of the steps taken. The pass keeps referring to the
 * fixture's model, so a change made after building is seen by the next call. Work meant for the
 * main thread waits in a manual executor until drained, and microphone questions stay unanswered
 * until a test calls them. Many tests loop over a table and build a new pass per case while
 * sharing one model, so leftovers must be cleared by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "capture/doubles/FixedPermissionInspector.h"
#include "consent/doubles/InMemoryConsentStore.h"
#include "model/arming/ArmingPass.h"
#include "model/doubles/ScriptedArmingPassModel.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Instant = ArmingPass::Instant;
using Lines = std::vector<std::string>;

// The arming pass on its own, over a scripted model: a clock the test holds still, main-thread work
// drained by hand, a microphone whose decision the test sets and whose questions it keeps.
class ArmingPassTest : public ::testing::Test {
  protected:
    // Both permissions are granted, so a check that turns red in a test does so for the reason
    // that test sets up. The model shares the fixture's store, which is how an answer saved
    // through `answer` reaches the pass.
    ArmingPassTest() {
        model.grants = std::make_shared<FixedPermissionInspector>(true, true);
        model.store = store;
    }

    // The callbacks capture the fixture rather than values, so changing `clockNow` or
    // `micUndecided` after the pass is built takes effect at its next question. The disk probe
    // notes each folder it is asked about and answers unknown; the microphone request keeps its
    // callback, so the test decides when, and whether, the answer comes.
    ArmingPass::Dependencies dependencies() {
        return ArmingPass::Dependencies{
            .mainExecutor = main,
            .now = [this] { return clockNow; },
            .diskProbe =
                [this](const std::filesystem::path& folder) {
                    probed.push_back(folder);
                    return DiskInput::unknown();
                },
            .micDecisionPending = [this] { return micUndecided; },
            .requestMicrophone =
                [this](std::function<void(bool)> answered) { micQuestions.push_back(std::move(answered)); }};
    }

    // Replaces the fixture's pass, and with it anything the earlier one remembered, such as its
    // measured skew. The fixture holds the pass through a shared pointer so that a test can drop
    // it with `pass.reset()` while callbacks are still outstanding.
    ArmingPass& built() {
        pass = std::make_shared<ArmingPass>(dependencies(), model);
        return *pass;
    }

    // Goes through a floating-point duration so that fractions of a second can be given; the cast
    // then truncates to the clock's own tick. `at(30)` is thirty seconds after `base`, and a
    // negative argument lies before it.
    Instant at(double seconds) const {
        return base + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
    }

    // The end is 1800 seconds after the start, which is where the half hour expected by the length
    // test comes from. A test that needs a meeting without an end resets `endsAt` itself.
    RuzoviredMeeting meeting(const std::string& id, double startsIn) const {
        RuzoviredMeeting polled;
        polled.externalId = id;
        polled.startsAt = at(startsIn);
        polled.endsAt = at(startsIn + 1800);
        return polled;
    }

    // The row the prompts would shape for that meeting.
    UpcomingMeetingRow row(const std::string& id, double startsIn) const {
        // Derived from `meeting`, so a row and a polled meeting made with the same arguments agree
        // on id and times and the pass can match one to the other.
        const auto polled = meeting(id, startsIn);
        UpcomingMeetingRow shaped;
        shaped.meetingExternalId = polled.externalId;
        shaped.startsAt = polled.startsAt;
        shaped.endsAt = polled.endsAt;
        return shaped;
    }

    // Writes straight to the fixture's store, without going through the pass. A test that swaps
    // `model.store` for another one therefore no longer sees these answers.
    void answer(const std::string& id, ConsentOutcome outcome) {
        store->save(ConsentDecision(id, outcome, std::nullopt, base, 3));
    }

    // A fixed instant in whole seconds keeps the expected times exact. It must be declared before
    // `clockNow`, since members are initialized in declaration order and `clockNow` copies it.
    const Instant base{std::chrono::seconds(1'800'000'000)};
    Instant clockNow = base;
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<InMemoryConsentStore> store = std::make_shared<InMemoryConsentStore>();
    // Declared before `pass`, so it is destroyed after it; the pass refers to this object for as
    // long as it lives.
    ScriptedArmingPassModel model;
    bool micUndecided = false;
    std::vector<std::function<void(bool)>> micQuestions;
    std::vector<std::filesystem::path> probed;
    std::shared_ptr<ArmingPass> pass;
};

// Each case starts from a complete set and takes away a single dependency, so the exception can be
// put down to that one.
TEST_F(ArmingPassTest, BuildingWithoutADependencyIsRefused) {
    const struct {
        const char* name;
        std::function<void(ArmingPass::Dependencies&)> remove;
    } cases[] = {
        {"main executor", [](auto& deps) { deps.mainExecutor = nullptr; }},
        {"clock", [](auto& deps) { deps.now = nullptr; }},
        {"disk probe", [](auto& deps) { deps.diskProbe = nullptr; }},
        {"microphone decision", [](auto& deps) { deps.micDecisionPending = nullptr; }},
        {"microphone request", [](auto& deps) { deps.requestMicrophone = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto deps = dependencies();
        c.remove(deps);
        EXPECT_THROW(ArmingPass(std::move(deps), model), std::invalid_argument);
    }
}

// Two meetings are on offer, m-1 first. Promotion moves on to m-2 when m-1 is recorded or skipped,
// but a skip counts only while the poll still lists the meeting. Under the never policy an
// undecided m-1 is skipped and nothing is promoted in that same pass, although m-2 is waiting.
TEST_F(ArmingPassTest, ThePromotionPassesOverRecordedAndSkippedMeetingsAndTheNeverPolicySkipsAnUndecidedOne) {
    const struct {
        const char* name;
        std::optional<std::string> recorded;
        std::optional<std::string> skipped;
        bool skipOfAMeetingNoLongerPolled;
        std::optional<std::string> recordAnswer;
        bool never;
        std::optional<std::string> promoted;
        Lines skips;
    } cases[] = {
        {"the first row", {}, {}, false, {}, false, "m-1", {}},
        {"a recorded meeting gives way", "m-1", {}, false, {}, false, "m-2", {}},
        {"a stored skip gives way", {}, "m-1", false, {}, false, "m-2", {}},
        {"a stored skip of a meeting the poll no longer lists does not",
         {},
         "m-1",
         true,
         {},
         false,
         "m-1",
         {}},
        {"the never policy skips the undecided first meeting",
         {},
         {},
         false,
         {},
         true,
         std::nullopt,
         {"skip m-1"}},
        {"the never policy keeps a meeting answered record", {}, {}, false, "m-1", true, "m-1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives the model, so resetting the model alone would carry one case's
        // answers into the next.
        store->deleteAll();
        // Assigning a new model also throws away the store and grants given by the constructor;
        // the store has to be put back before any answer can be read.
        model = ScriptedArmingPassModel{};
        model.store = store;
        model.published = {row("m-1", 600), row("m-2", 900)};
        model.meetings = {meeting("m-1", 600), meeting("m-2", 900)};
        // Drops m-1 from the polled meetings but leaves its row published, which is the state in
        // which a stored skip no longer counts.
        if (c.skipOfAMeetingNoLongerPolled)
            model.meetings.erase(model.meetings.begin());
        if (c.recorded)
            model.recorded.insert(*c.recorded);
        if (c.skipped)
            answer(*c.skipped, ConsentOutcome::skip);
        if (c.recordAnswer)
            answer(*c.recordAnswer, ConsentOutcome::record);
        model.startPolicy = c.never ? MeetingStartPolicy::never : MeetingStartPolicy::ask;

        built().update(clockNow);

        EXPECT_EQ(model.promoted, c.promoted);
        Lines skips;
        // The log also holds the ordinary steps of the pass, so the skips are picked out by their
        // prefix before comparing.
        for (const auto& line : model.lines) {
            if (line.starts_with("skip "))
                skips.push_back(line);
        }
        EXPECT_EQ(skips, c.skips);
    }
}

// The order of the closing steps is the same in the three cases; what differs is the reminder.
// Recording m-9 leaves m-1 as the reminder's target, while recording m-1 itself leaves none.
TEST_F(ArmingPassTest,
       EachPassEndsInTheRemindersTheHealthTheSurfaceAndTheStuckNoticeWithoutRemindingOfTheRecording) {
    const struct {
        const char* name;
        std::optional<std::string> recording;
        std::optional<std::string> reminded;
    } cases[] = {
        {"nothing records", {}, "m-1"},
        {"another meeting records", "m-9", "m-1"},
        {"the promoted meeting records", "m-1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is kept from case to case, so without this the log would hold the steps of the
        // earlier passes as well.
        model.lines.clear();
        model.published = {row("m-1", 600)};
        model.meetings = {meeting("m-1", 600)};
        model.recording = c.recording;

        built().update(clockNow);

        EXPECT_EQ(model.lines, (Lines{"reconcile", "reminders", "health", "surface", "stuck notice"}));
        // The target is reduced to its id, because comparing ids as optionals also covers the case
        // where nobody is to be reminded.
        EXPECT_EQ(
            model.reminderTarget ? std::optional(model.reminderTarget->meetingExternalId) : std::nullopt,
            c.reminded);
        // Holds in the third case too: a meeting being recorded loses its reminder but still
        // counts as promoted for the health.
        EXPECT_EQ(model.healthPromoted, true);
    }
}

TEST_F(ArmingPassTest, TheCheckOfAPassIsTheOneItIsGivenOrElseThePromotedMeetings) {
    model.published = {row("m-1", 600)};
    model.meetings = {meeting("m-1", 600)};
    // Makes the check the pass works out for itself red, so that it can be told from the empty
    // result handed in below.
    model.paired = false;

    // The log reads reconcile, reminders, health, surface, so index 3 is the surface step. With an
    // empty result supplied it carries no red mark, even though the computer is unpaired.
    built().update(clockNow, [] { return PreMeetingCheckResult{}; });
    EXPECT_EQ(model.lines.at(3), "surface");

    model.lines.clear();
    // Without a supplied check the same pass evaluates the promoted meeting itself and finds the
    // missing pairing.
    pass->update(clockNow);
    EXPECT_EQ(model.lines.at(3), "surface, check red") << "an unpaired computer cannot record";
}

// One poll carries several exclusions at once. Of the three meetings set to record, m-2 is
// recording and m-3 is starting, so m-1 alone is left to arm. Of the three polled, adhoc-7 is kept
// in the model but left out of the list handed on for settling.
TEST_F(ArmingPassTest,
       APollMeasuresTheSkewListsNoAdhocMeetingAndArmsNeitherTheRecordingNorTheStartingMeeting) {
    model.recorded = {"m-0"};
    model.willRecord = {"m-1", "m-2", "m-3"};
    model.recording = "m-2";
    model.starting = "m-3";
    // These are the rows the model publishes during the poll. Promoting m-1 at the end shows that
    // the pass ran after they were published, as nothing was published beforehand.
    model.upcoming = {row("m-1", 630)};
    const Instant serverNow = at(30);

    built().applyPoll({meeting("m-1", 630), meeting("adhoc-7", 0), meeting("m-2", 60)}, serverNow, true);

    // The skew is the server's reading minus the local clock: `at(30)` against `base` gives 30.
    // The poll clock is the local clock plus that skew, so it lands on `serverNow` again.
    EXPECT_DOUBLE_EQ(pass->pollClockSkew(), 30);
    EXPECT_EQ(model.skewFollowed, 30);
    EXPECT_EQ(pass->pollClockNow(), serverNow);
    EXPECT_EQ(model.meetings.size(), 3u) << "the poll's meetings are kept whole";
    EXPECT_EQ(model.settledListed, (Lines{"m-1", "m-2"}));
    // The union of both sets: m-0 has already been recorded, the other three are going to be. The
    // recording and the starting meeting stay in here, unlike in the set to arm.
    EXPECT_EQ(model.settled, (std::set<std::string>{"m-0", "m-1", "m-2", "m-3"}));
    EXPECT_EQ(model.armedAsked, (std::set<std::string>{"m-1"}));
    EXPECT_EQ(model.lines, (Lines{"refresh recorded", "settle prompts", "publish rows", "reconcile",
                                  "reminders", "health", "surface", "stuck notice"}));
    EXPECT_EQ(model.promoted, "m-1") << "the pass runs on the rows just published";
}

// With a poller the snapshot's two meetings replace the one held, the m-2 row is published and the
// skew becomes 30. Without one the held meeting m-1 and its row stay, and the log begins at
// reconcile because nothing is shaped or published.
TEST_F(ArmingPassTest, AReshapeRunsOverTheRunningPollersLastMeetingsOrWithNoPollerPassesAtThePollClock) {
    const struct {
        const char* name;
        bool pollerRuns;
        bool killSwitch;
        Lines lines;
        std::size_t kept;
        std::optional<std::string> promoted;
    } cases[] = {
        {"a poller runs",
         true,
         false,
         {"refresh recorded", "settle prompts", "publish rows", "reconcile", "reminders", "health", "surface",
          "stuck notice"},
         2,
         "m-2"},
        {"a poller runs under the kill switch",
         true,
         true,
         {"refresh recorded", "settle prompts, recording off", "publish rows", "reconcile", "reminders",
          "health", "surface, check red", "stuck notice"},
         2,
         "m-2"},
        {"no poller runs",
         false,
         false,
         {"reconcile", "reminders", "health", "surface", "stuck notice"},
         1,
         "m-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A full reset, since the log, the published rows and the meetings are all compared. The
        // grants are restored along with the store, because a red check shows in the expected log.
        model = ScriptedArmingPassModel{};
        model.store = store;
        model.grants = std::make_shared<FixedPermissionInspector>(true, true);
        model.meetings = {meeting("m-1", 600)};
        model.published = {row("m-1", 600)};
        model.upcoming = {row("m-2", 630)};
        model.killSwitch = c.killSwitch;
        // An unset snapshot stands for no running poller. When set, its reading is thirty seconds
        // ahead of the local clock, which gives the skew of 30 checked at the end.
        if (c.pollerRuns)
            model.snapshot = MeetingPoller::PollSnapshot{{meeting("m-2", 630), meeting("m-3", 900)}, at(30)};

        built().reshapeFromLastSnapshot();

        EXPECT_EQ(model.lines, c.lines);
        EXPECT_EQ(model.meetings.size(), c.kept);
        EXPECT_EQ(model.promoted, c.promoted);
        EXPECT_DOUBLE_EQ(pass->pollClockSkew(), c.pollerRuns ? 30 : 0)
            << "only a poll's time moves the clock";
    }
}

// A question needs three things at once: notices that can be placed, an undecided microphone and a
// start still ahead. The other cases each take one away, such as a start at -60, a minute in the
// past.
TEST_F(ArmingPassTest, TheMicrophoneIsAskedForAheadOnceAMeetingOnlyWhileUndecidedAndBeforeItsStart) {
    const struct {
        const char* name;
        bool asksAhead;
        bool undecided;
        double startsIn;
        std::size_t questions;
    } cases[] = {
        {"undecided ahead of the start", true, true, 600, 1},
        {"notices cannot be placed yet", false, true, 600, 0},
        {"already decided", true, false, 600, 0},
        {"the meeting has started", true, true, -60, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        micQuestions.clear();
        model.published = {row("m-1", c.startsIn)};
        model.meetings = {meeting("m-1", c.startsIn)};
        model.asksAhead = c.asksAhead;
        micUndecided = c.undecided;

        // The update merely posts the question; the drain asks it. The second update and drain,
        // with the microphone still undecided, would raise the count to 2 if the pass did not
        // remember that it had asked for this meeting.
        built().update(clockNow);
        EXPECT_TRUE(micQuestions.empty()) << "asked from the main thread, after the pass";
        main->drain();
        pass->update(clockNow);
        main->drain();

        EXPECT_EQ(micQuestions.size(), c.questions);
    }
}

TEST_F(ArmingPassTest, AQuestionAheadPostedBeforeThePassIsGoneAsksNothing) {
    model.published = {row("m-1", 600)};
    model.meetings = {meeting("m-1", 600)};
    micUndecided = true;
    built().update(clockNow);

    // The posted work is still queued when its pass goes away. Draining must neither reach into
    // the destroyed pass nor ask the question on its behalf.
    pass.reset();
    main->drain();

    EXPECT_TRUE(micQuestions.empty());
}

// The reason reaches the user as the sentence `userFacingSentence` gives for it, and a ready
// computer announces nothing. An expired sign-in asks for repair even though the computer still
// counts as paired.
TEST_F(ArmingPassTest, ARedCheckRefusesTheStartWithItsFirstRedReason) {
    const struct {
        const char* name;
        bool paired;
        bool expired;
        bool killSwitch;
        std::optional<HealthReason> refusal;
    } cases[] = {
        {"ready", true, false, false, std::nullopt},
        {"not paired", false, false, false, HealthReason::notPaired},
        {"signed out by the server", true, true, false, HealthReason::repairRequired},
        {"paused for the organization", true, false, true, HealthReason::recordingDisabledByOrg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.refusals.clear();
        model.paired = c.paired;
        model.expired = c.expired;
        model.killSwitch = c.killSwitch;
        // Left empty until the callback runs, so a callback that is never called cannot pass for
        // the answer false. Nothing is drained before it is read: with the microphone question
        // turned off the answer comes within the call.
        std::optional<bool> refused;

        built().refusedByPreMeetingCheck(meeting("m-1", 60), false,
                                         [&refused](bool answer) { refused = answer; });

        EXPECT_EQ(refused, c.refusal.has_value());
        EXPECT_EQ(model.refusals, c.refusal ? Lines{std::string(userFacingSentence(*c.refusal))} : Lines{});
    }
}

TEST_F(ArmingPassTest, AnUndecidedMicrophoneIsAskedForBeforeTheCheckOnlyWhenTold) {
    micUndecided = true;
    std::vector<bool> answers;
    auto keep = [&answers](bool refused) { answers.push_back(refused); };

    // The second argument says whether to ask for the microphone first. When false, the check
    // answers at once, undecided microphone or not, and an answer of false means the start is not
    // refused.
    built().refusedByPreMeetingCheck(meeting("m-1", 60), false, keep);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(micQuestions.empty());

    pass->refusedByPreMeetingCheck(meeting("m-1", 60), true, keep);
    ASSERT_EQ(micQuestions.size(), 1u);
    EXPECT_EQ(answers.size(), 1u) << "the check waits for the answer";
    // Answering the question runs the held check straight away, without a drain, and adds the
    // second answer.
    micQuestions.front()(true);
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));

    // The microphone is still undecided, so a second question is kept. The pass is dropped before
    // the reply, and the caller's callback is then not run at all, not even with a refusal.
    pass->refusedByPreMeetingCheck(meeting("m-1", 60), true, keep);
    pass.reset();
    micQuestions.back()(true);
    EXPECT_EQ(answers.size(), 2u) << "an answer once the pass is gone judges nothing";
}

TEST_F(ArmingPassTest, TheCheckReadsTheMeetingsLengthAndTheFolderOfTheRecordings) {
    // A folder that exists on the machine running the test. The pass climbs from `b` past `a` and
    // `orvik-missing` until it reaches it, so this is the path expected at the probe.
    const auto existing = std::filesystem::temp_directory_path();
    const struct {
        const char* name;
        std::optional<RecordingsFolder> folder;
        bool hasEnd;
        double seconds;
        bool unavailable;
        std::vector<std::filesystem::path> probed;
    } cases[] = {
        {"a folder not made yet is probed at its nearest existing parent",
         RecordingsFolder(RecordingsFolder::Default{existing / "orvik-missing" / "a" / "b"}),
         true,
         1800,
         false,
         {existing}},
        {"a fallback folder is unavailable",
         RecordingsFolder(
             RecordingsFolder::Fallback{existing, "/gone", RecordingsFolder::Unavailable::missing}),
         true,
         1800,
         true,
         {existing}},
        {"a folder that cannot be told is neither probed nor unavailable",
         std::nullopt,
         true,
         1800,
         false,
         {}},
        {"a meeting without an end counts an hour", std::nullopt, false, 3600, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the probed folders and the model persist between cases; without clearing, the two
        // cases that expect no probe would see the earlier ones.
        probed.clear();
        model.folder = c.folder;
        auto planned = meeting("m-1", 60);
        if (!c.hasEnd)
            planned.endsAt.reset();

        const auto inputs = built().preMeetingInputs(planned);

        EXPECT_DOUBLE_EQ(inputs.upcomingMeetingSeconds, c.seconds);
        EXPECT_EQ(inputs.recordingsFolderUnavailable, c.unavailable);
        EXPECT_EQ(probed, c.probed);
    }
}

// The pass must not hold on to the store it was built with. After the model's store is replaced by
// an empty one, asking the pass again finds no answer for m-1, although the old store still has
// its skip.
TEST_F(ArmingPassTest, TheAnswersFollowTheStoreTheModelHoldsNow) {
    answer("m-1", ConsentOutcome::skip);
    auto& decisions = built().consentDecisions();
    ASSERT_TRUE(decisions.decision("m-1"));

    model.store = std::make_shared<InMemoryConsentStore>();

    EXPECT_FALSE(pass->consentDecisions().decision("m-1"));
}

}  // namespace
}  // namespace ruzovired::testing
