/*
 * Tests the choice of halo surface by itself, over a scripted model that records assignments, sync
 * calls and store reads. Most tests fill the script, run update once at a fixed time and look at
 * the surface the model ended up with. Together they pin down the order of candidates, which shown
 * surfaces hold the panel, and what is stopped or marked when one gives way. Others call the
 * permission, stored-answer and logging parts directly. Table cases build a new model and flow
 * each, because the flow keeps state between calls, such as cached answers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "consent/UpdateNoteState.h"
#include "diagnostics/EventLogRelay.h"
#include "diagnostics/RecordingEventLog.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "model/doubles/ScriptedSurfaceChoiceModel.h"
#include "model/halo/SurfaceChoice.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired::testing {
namespace {

using SurfaceKind = LogEvent::HaloSurfaceKind;
using Instant = SurfaceChoice::Instant;

// One fixed time for the whole file, so limits such as 120 s against 121 s are exact and do not
// shift while the tests run.
const Instant choiceNow = Instant(std::chrono::hours(500'000));

// Goes through a duration of double, then casts to the clock's own unit. Negative seconds give a
// time already past, as for a meeting under way.
Instant choiceIn(double seconds) {
    return choiceNow + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
}

UpcomingMeetingRow choiceRow(const std::string& id, double startsIn) {
    UpcomingMeetingRow row;
    row.meetingExternalId = id;
    row.title = "Planning";
    row.startsAt = choiceIn(startsIn);
    return row;
}

// The two flags change how a consent holds the panel: a menu choice holds while its meeting is on
// offer, and a gate consent holds without that. With neither set, it must be about the promoted
// meeting.
HaloConsent choiceConsent(const std::string& id, bool chosenFromMenu = false, bool gate = false) {
    HaloConsent consent;
    consent.meetingExternalId = id;
    consent.chosenFromMenu = chosenFromMenu;
    consent.answersConsentGate = gate;
    return consent;
}

// Reduces a surface to its kind, with nullopt for an empty panel, so cases can be compared without
// their random ids or card contents.
std::optional<SurfaceKind> choiceKind(const std::optional<HaloSurface>& surface) {
    return surface ? std::optional(surface->logKind()) : std::nullopt;
}

// The flow alone, over a model a test scripts; the promoted meeting starts within the minute.
class SurfaceChoiceTest : public ::testing::Test {
  protected:
    SurfaceChoice::Dependencies dependencies() {
        return SurfaceChoice::Dependencies{.eventLog = std::make_shared<EventLogRelay>(),
                                           .defaults = defaults};
    }
    void update() { choice.update(choiceNow, promoted); }
    std::optional<SurfaceKind> shownKind() const { return choiceKind(scripted.surface); }

    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    ScriptedSurfaceChoiceModel scripted;
    // Must stay below defaults and scripted. Members are initialised in order of declaration, and
    // building the choice reads both.
    SurfaceChoice choice{dependencies(), scripted};
    std::optional<UpcomingMeetingRow> promoted = choiceRow("m-1", 60);
};

TEST_F(SurfaceChoiceTest, AChoiceWithoutItsEventLogIsNeverBuilt) {
    // The outer parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_THROW(
        (SurfaceChoice{SurfaceChoice::Dependencies{.eventLog = nullptr, .defaults = defaults}, scripted}),
        std::invalid_argument);
}

// Each row switches off the winner of the row before, so the expected kind moves one step down the
// order. With the microphone in place, for example, the nudge shows although onboarding, note and
// stuck upload are also due.
TEST_F(SurfaceChoiceTest, AnOpenPanelShowsTheFirstCandidateThatIsDue) {
    const struct Case {
        const char* name;
        bool micMissing;
        bool nudge;
        bool onboarding;
        bool noteDue;
        bool stuck;
        std::optional<SurfaceKind> expected;
    } cases[] = {
        {"a missing microphone comes first", true, true, true, true, true, SurfaceKind::permission},
        {"then the meeting's nudge", false, true, true, true, true, SurfaceKind::nudge},
        {"then the onboarding step", false, false, true, true, true, SurfaceKind::onboarding},
        {"then the what's-new note", false, false, false, true, true, SurfaceKind::updated},
        {"then a stuck upload", false, false, false, false, true, SurfaceKind::stuck},
        {"nothing due: the panel goes out", false, false, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSurfaceChoiceModel model;
        // A nudge does not hold the panel, so the choice is made afresh. In the last case it has
        // to be taken down, which is why that case counts one assignment too.
        model.surface = HaloSurface(HaloNudge{"m-1"});
        if (c.micMissing)
            model.check.reasons = {HealthReason::micPermissionMissing};
        if (c.nudge)
            model.nudge = HaloNudge{"m-1", "Planning"};
        if (c.onboarding)
            model.onboardingStep = HaloOnboarding{};
        if (c.noteDue)
            model.noteVersion = "2.4.0";
        if (c.stuck)
            model.stuck = {LibraryRow{Uuid::random()}};
        // The new defaults hold no last seen version, so the note for 2.4.0 can be due in the
        // cases that script it.
        SurfaceChoice flow(SurfaceChoice::Dependencies{.eventLog = std::make_shared<EventLogRelay>(),
                                                       .defaults = std::make_shared<InMemoryUserDefaults>()},
                           model);
        flow.update(choiceNow, promoted);
        EXPECT_EQ(choiceKind(model.surface), c.expected);
        EXPECT_EQ(model.assigned.size(), 1u) << "one assignment per pass";
    }
}

TEST_F(SurfaceChoiceTest, WhatShowsKeepsThePanelOrGivesItToTheNudge) {
    const Uuid callId = Uuid::random();
    const struct Case {
        const char* name;
        HaloSurface shown;
        // Ids of the meetings still on offer. For a menu-chosen card on m-2 this decides the
        // outcome: with m-2 in the set it stays, with an empty set it is cleared.
        std::set<std::string> onOffer;
        // Nothing: the shown surface stays without an assignment.
        std::optional<SurfaceKind> replacedBy;
        // One when a consent is cleared, because a countdown may belong to it; zero for a call
        // offer or a stuck card, which give way without touching the pre-roll.
        int preRollStops;
    } cases[] = {
        {"the recording pill holds", HaloSurface(HaloRecording{}), {}, std::nullopt, 0},
        {"the consent gate holds", HaloSurface(choiceConsent("m-2", false, true)), {}, std::nullopt, 0},
        {"the sign-in card holds", HaloSurface(HaloSignIn{}), {}, std::nullopt, 0},
        {"a question about the promoted meeting holds",
         HaloSurface(choiceConsent("m-1")),
         {},
         std::nullopt,
         0},
        {"a card chosen from the menu holds while its meeting is on offer",
         HaloSurface(choiceConsent("m-2", true)),
         {"m-2"},
         std::nullopt,
         0},
        {"a card chosen from the menu whose meeting went is cleared, its countdown stopped",
         HaloSurface(choiceConsent("m-2", true)),
         {},
         SurfaceKind::nudge,
         1},
        {"a question about another meeting is cleared",
         HaloSurface(choiceConsent("m-2")),
         {"m-2"},
         SurfaceKind::nudge,
         1},
        {"a call consent with its platform holds",
         HaloSurface(HaloCallConsent{callId, ConferencingPlatform::zoom}),
         {},
         std::nullopt,
         0},
        {"a call offer gives way", HaloSurface(HaloCallOffer{callId}), {}, SurfaceKind::nudge, 0},
        {"a stuck card is chosen again",
         HaloSurface(HaloStuckRecording{LibraryRow{Uuid::random()}, 1}),
         {},
         SurfaceKind::nudge,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSurfaceChoiceModel model;
        model.surface = c.shown;
        model.onOffer = c.onOffer;
        // A nudge is due in every case, so a surface that remains did so by holding the panel and
        // not for want of a rival.
        model.nudge = HaloNudge{"m-1"};
        SurfaceChoice flow(
            SurfaceChoice::Dependencies{.eventLog = std::make_shared<EventLogRelay>(), .defaults = nullptr},
            model);
        flow.update(choiceNow, promoted);
        if (c.replacedBy) {
            EXPECT_EQ(choiceKind(model.surface), c.replacedBy);
        } else {
            // Checks the assignments and not just the kind, since assigning the same surface again
            // would look unchanged.
            EXPECT_TRUE(model.assigned.empty());
        }
        EXPECT_EQ(model.preRollStops, c.preRollStops);
        // The call consent uses the same id as the offer but must not mark the call as answered.
        // Only the case that shows a HaloCallOffer expects the id in the set.
        EXPECT_EQ(model.answeredCalls.contains(callId), c.shown.get<HaloCallOffer>() != nullptr)
            << "only the offer that gave way is never made again";
    }
}

// The sync counters show how far a pass went. Once the gate has taken the panel, the sign-in card
// is not even synced: the waiting-gate case expects one gate sync and no sign-in sync.
TEST_F(SurfaceChoiceTest, BeforeThePromptsTheClassifyCardThenTheConsentGateThenTheSignInCardMayTakeThePanel) {
    RuzoviredMeeting gateMeeting;
    gateMeeting.externalId = "m-9";
    const struct Case {
        const char* name;
        std::function<void(ScriptedSurfaceChoiceModel&)> arrange;
        std::optional<SurfaceKind> expected;
        int gateSyncs;
        int signInSyncs;
        bool cardKept;
    } cases[] = {
        {"an untouched card gives way to the nudge and goes",
         [](ScriptedSurfaceChoiceModel& m) {
             m.classification = std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"});
         },
         SurfaceKind::nudge, 0, 0, false},
        {"a touched card stays and shows",
         [](ScriptedSurfaceChoiceModel& m) {
             m.classification = std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"});
             // The edit marks the card as touched. Without it the card would be dropped for the
             // nudge, as in the case before.
             m.classification->setName("Edited");
         },
         SurfaceKind::classify, 0, 0, true},
        {"a waiting gate shows before the sign-in card",
         [gateMeeting](ScriptedSurfaceChoiceModel& m) {
             m.consent = gateMeeting;
             // What the scripted model puts up when its gate is synced. The sign-in card is wanted
             // as well, so the case shows which of the two is asked first.
             m.gateShows = HaloSurface(choiceConsent("m-9", false, true));
             m.signInWanted = true;
             m.signInShows = HaloSurface(HaloSignIn{});
         },
         SurfaceKind::consent, 1, 0, false},
        {"an escaped gate is not synced and the sign-in card shows",
         [gateMeeting](ScriptedSurfaceChoiceModel& m) {
             m.consent = gateMeeting;
             // Matches the id of the waiting meeting, so the gate is passed over without a sync
             // and the sign-in card gets its turn.
             m.escapedId = "m-9";
             m.gateShows = HaloSurface(choiceConsent("m-9", false, true));
             m.signInWanted = true;
             m.signInShows = HaloSurface(HaloSignIn{});
         },
         SurfaceKind::signIn, 0, 1, false},
        {"a sign-in sync that shows nothing leaves the panel to the nudge",
         [](ScriptedSurfaceChoiceModel& m) { m.signInWanted = true; }, SurfaceKind::nudge, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSurfaceChoiceModel model;
        // Set before the case's own arrangement, so the nudge is what remains when nothing earlier
        // takes the panel.
        model.nudge = HaloNudge{"m-1"};
        c.arrange(model);
        SurfaceChoice flow(
            SurfaceChoice::Dependencies{.eventLog = std::make_shared<EventLogRelay>(), .defaults = nullptr},
            model);
        flow.update(choiceNow, promoted);
        EXPECT_EQ(choiceKind(model.surface), c.expected);
        EXPECT_EQ(model.gateSyncs, c.gateSyncs);
        EXPECT_EQ(model.signInSyncs, c.signInSyncs);
        // False is expected both when a card was dropped and in the cases that never had one.
        EXPECT_EQ(model.classification != nullptr, c.cardKept);
    }
}

TEST_F(SurfaceChoiceTest, AClearedQuestionLeavesTheClassifyCardGateAndSignInCardForLater) {
    // A question about m-2 while m-1 is promoted, so the pass has to clear it. The card, gate and
    // sign-in card scripted below would otherwise come before the nudge.
    scripted.surface = HaloSurface(choiceConsent("m-2"));
    scripted.nudge = HaloNudge{"m-1"};
    scripted.classification = std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"});
    scripted.consent = RuzoviredMeeting{};
    scripted.consent->externalId = "m-9";
    scripted.gateShows = HaloSurface(choiceConsent("m-9", false, true));
    scripted.signInWanted = true;

    update();

    // Two assignments in one pass: the question is taken down, then the nudge goes up. Nothing
    // between them may claim the panel, which the zero sync counts and the kept card confirm.
    EXPECT_EQ(scripted.assigned,
              (std::vector<std::optional<HaloSurface>>{std::nullopt, HaloSurface(HaloNudge{"m-1"})}));
    EXPECT_EQ(scripted.gateSyncs, 0);
    EXPECT_EQ(scripted.signInSyncs, 0);
    EXPECT_TRUE(scripted.classification) << "the card still waits";
}

TEST_F(SurfaceChoiceTest, APermissionIsAskedForOnlyWithinTwoMinutesOfAnUnansweredMeeting) {
    using Reasons = std::vector<HealthReason>;
    const struct Case {
        const char* name;
        double startsIn;
        // Unset means no health state is scripted. When armed, the microphone reason is ignored
        // and only missing call audio leads to a prompt.
        std::optional<RecordingHealthState> health;
        Reasons modelsCheck;
        // Nothing: the model's check is used.
        std::optional<Reasons> supplied;
        // An answered nudge for the meeting suppresses the prompt even inside the window, here at
        // 60 s.
        bool answered;
        std::optional<HealthReason> expected;
    } cases[] = {
        {"the microphone at 120 s",
         120,
         std::nullopt,
         {HealthReason::micPermissionMissing},
         std::nullopt,
         false,
         HealthReason::micPermissionMissing},
        {"nothing at 121 s",
         121,
         std::nullopt,
         {HealthReason::micPermissionMissing},
         std::nullopt,
         false,
         std::nullopt},
        {"nothing once begun",
         0,
         std::nullopt,
         {HealthReason::micPermissionMissing},
         std::nullopt,
         false,
         std::nullopt},
        {"nothing once the nudge was answered",
         60,
         std::nullopt,
         {HealthReason::micPermissionMissing},
         std::nullopt,
         true,
         std::nullopt},
        {"the supplied check replaces the model's",
         60,
         std::nullopt,
         {},
         Reasons{HealthReason::micPermissionMissing},
         false,
         HealthReason::micPermissionMissing},
        {"armed: the call audio",
         60,
         RecordingHealthState(RecordingHealthState::Armed{
             {PreMeetingCheckResult::Traffic::red,
              {HealthReason::micPermissionMissing, HealthReason::audioCapturePermissionMissing}}}),
         {},
         std::nullopt,
         false,
         HealthReason::audioCapturePermissionMissing},
        {"armed: never the microphone",
         60,
         RecordingHealthState(RecordingHealthState::Armed{
             {PreMeetingCheckResult::Traffic::red, {HealthReason::micPermissionMissing}}}),
         {HealthReason::micPermissionMissing},
         std::nullopt,
         false,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSurfaceChoiceModel model;
        // In the last case the armed state and the model's own check both report the microphone
        // missing, and still no prompt may come.
        model.health = c.health;
        model.check.reasons = c.modelsCheck;
        if (c.answered)
            model.answeredNudges.insert("m-1");
        SurfaceChoice flow(
            SurfaceChoice::Dependencies{.eventLog = std::make_shared<EventLogRelay>(), .defaults = nullptr},
            model);
        // Left empty unless the case supplies reasons; an empty supplier makes the flow use the
        // model's check. In the supplied case the model's check is clear, so the prompt can come
        // only from the supplier.
        SurfaceChoice::CheckSupplier check;
        if (c.supplied)
            check = [reasons = *c.supplied] {
                return PreMeetingCheckResult{PreMeetingCheckResult::Traffic::red, reasons};
            };
        // Calls the candidate step alone, so neither the shown surface nor the other candidates
        // influence the result.
        const auto prompt = flow.permissionCandidate(choiceNow, choiceRow("m-1", c.startsIn), check);
        ASSERT_EQ(prompt ? std::optional(prompt->reason) : std::nullopt, c.expected);
        // The prompt carries the remaining seconds of the row, for instance 120 for the case at
        // the limit, along with its id, title and the one reason chosen.
        if (prompt)
            EXPECT_EQ(*prompt, (HaloPermissionPrompt{"m-1", "Planning", c.startsIn, *c.expected}));
    }
}

// The expected last seen version tells the three outcomes apart. Showing the note moves it to
// 2.4.0, a fresh install moves it without showing anything, and a note held back leaves it at
// 2.3.0 so it can still come later.
TEST_F(SurfaceChoiceTest, TheWhatsNewNoteShowsOnceAfterAnUpdateAndIsOnlyMarkedOnAFreshInstall) {
    const struct Case {
        const char* name;
        bool firstRunComplete;
        bool paired;
        bool recording;
        std::optional<double> meetingIn;
        std::optional<std::string> lastSeen;
        bool shows;
        std::optional<std::string> seenAfter;
    } cases[] = {
        {"after an update with nothing near", true, true, false, std::nullopt, "2.3.0", true, "2.4.0"},
        {"a meeting under way does not hold it", true, true, false, -30, "2.3.0", true, "2.4.0"},
        {"a fresh install marks it seen without showing it", false, false, false, std::nullopt, std::nullopt,
         false, "2.4.0"},
        {"mid first run it waits", false, true, false, std::nullopt, "2.3.0", false, "2.3.0"},
        {"a running recording holds it", true, true, true, std::nullopt, "2.3.0", false, "2.3.0"},
        {"a meeting within 120 s holds it", true, true, false, 100, "2.3.0", false, "2.3.0"},
        {"once seen never again", true, true, false, std::nullopt, "2.4.0", false, "2.4.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<InMemoryUserDefaults>();
        // An unset value leaves the store without any seen version, which is how the fresh install
        // case starts.
        if (c.lastSeen)
            UpdateNoteState(*store).markSeen(*c.lastSeen);
        ScriptedSurfaceChoiceModel model;
        model.noteVersion = "2.4.0";
        model.firstRunComplete = c.firstRunComplete;
        model.paired = c.paired;
        // The same in all cases, so among the two unfinished first runs the paired flag makes the
        // difference: unpaired counts as a fresh install and is marked, paired just waits.
        model.recordings = false;
        model.recording = c.recording;
        // The near meeting is the one under test: 100 s lies within the 120 s limit and holds the
        // note, while -30 s is already under way and does not. The second row at 3000 s is too far
        // off to matter.
        if (c.meetingIn)
            model.rows = {choiceRow("m-5", *c.meetingIn), choiceRow("m-6", 3000)};
        SurfaceChoice flow(
            SurfaceChoice::Dependencies{.eventLog = std::make_shared<EventLogRelay>(), .defaults = store},
            model);
        // No meeting is promoted, so neither a nudge nor a permission prompt can take the panel
        // ahead of the note.
        flow.update(choiceNow, std::nullopt);
        const auto* note = model.surface ? model.surface->get<HaloUpdatedNote>() : nullptr;
        ASSERT_EQ(note != nullptr, c.shows);
        if (note)
            EXPECT_EQ(note->version, "2.4.0");
        EXPECT_EQ(UpdateNoteState(*store).lastSeenVersion(), c.seenAfter);

        // By now a shown note is also marked as seen. The second pass must keep it up all the
        // same, and must not bring up one that was held back or only marked.
        flow.update(choiceNow, std::nullopt);
        EXPECT_EQ(model.surface.has_value(), c.shows) << "a shown note holds the slot";
    }
}

TEST_F(SurfaceChoiceTest, WithoutDefaultsTheWhatsNewNoteNeverShows) {
    ScriptedSurfaceChoiceModel model;
    model.noteVersion = "2.4.0";
    SurfaceChoice flow(
        SurfaceChoice::Dependencies{.eventLog = std::make_shared<EventLogRelay>(), .defaults = nullptr},
        model);
    // With no defaults there is no record of the last seen version, so the note is left out and
    // the pass still completes with an empty panel.
    flow.update(choiceNow, std::nullopt);
    EXPECT_FALSE(model.surface);
}

TEST_F(SurfaceChoiceTest, AStuckCardShowsTheOldestRowWithTheCountUnlessTheHaloHoldsItBack) {
    const LibraryRow oldest{Uuid::random()};
    // The first row is the one to show, and the length of the list supplies the count, which is 2
    // here.
    scripted.stuck = {oldest, LibraryRow{Uuid::random()}};
    std::vector<Uuid> asked;
    bool may = false;
    // The callback refers to locals of this test while choice belongs to the fixture and outlives
    // them, so no update may run once the test body has ended.
    choice.setMayShowStuckCard([&](const Uuid& id, Instant now) {
        asked.push_back(id);
        EXPECT_EQ(now, choiceNow);
        return may;
    });

    // The callback refuses, and the panel stays empty: the second row is not tried in place of the
    // oldest.
    choice.update(choiceNow, std::nullopt);
    EXPECT_FALSE(scripted.surface);

    may = true;
    choice.update(choiceNow, std::nullopt);
    EXPECT_EQ(scripted.surface, HaloSurface(HaloStuckRecording{oldest, 2}));
    // One question per pass and both for the oldest row, so a refusal is not remembered and the
    // halo is asked afresh next time.
    EXPECT_EQ(asked, (std::vector<Uuid>{oldest.id, oldest.id}));
}

TEST_F(SurfaceChoiceTest, AStoredAnswerIsReadOnceForItsMeetingAndNoAnswerIsAskedAgain) {
    scripted.decisions.emplace("m-1",
                               ConsentDecision("m-1", ConsentOutcome::skip, std::nullopt, choiceNow, 3));
    // Decided a minute before choiceNow, so the lookup must return the time of the decision and
    // not the current time.
    scripted.decisions.emplace(
        "m-2", ConsentDecision("m-2", ConsentOutcome::record, std::nullopt, choiceIn(-60), 3));

    EXPECT_EQ(choice.acknowledgedAt("m-1"), std::nullopt) << "a skip acknowledges nothing";
    EXPECT_EQ(choice.acknowledgedAt("m-1"), std::nullopt);
    // The counter runs on through the test: two lookups of m-1 cost one read, two of m-3 cost two
    // more and make 3, and two of m-2 add a single one for 4.
    EXPECT_EQ(scripted.decisionReads, 1) << "the skip is cached";

    EXPECT_EQ(choice.acknowledgedAt("m-3"), std::nullopt);
    EXPECT_EQ(choice.acknowledgedAt("m-3"), std::nullopt);
    EXPECT_EQ(scripted.decisionReads, 3) << "no answer: asked every time";

    EXPECT_EQ(choice.acknowledgedAt("m-2"), choiceIn(-60));
    EXPECT_EQ(choice.acknowledgedAt("m-2"), choiceIn(-60));
    EXPECT_EQ(scripted.decisionReads, 4);
}

TEST_F(SurfaceChoiceTest, ANewlyShownKindIsLoggedWithTheReasonGivenForThatOneAssignmentOnly) {
    using Reason = LogEvent::HaloSurfaceReason;
    auto relay = std::make_shared<EventLogRelay>();
    auto events = std::make_shared<RecordingEventLog>();
    relay->attach(events);
    ScriptedSurfaceChoiceModel model;
    SurfaceChoice flow(SurfaceChoice::Dependencies{.eventLog = relay, .defaults = nullptr}, model);
    // Reports assignments back to the flow, where the kind before and after decides whether an
    // event is logged. Without the hook the plain assignments below would not reach the log.
    model.assignedHook = [&flow](const auto& previous, const auto& shown) {
        flow.surfaceDidChange(previous, shown);
    };

    flow.show(HaloSurface(choiceConsent("m-1")), Reason::menu);
    model.setHaloSurface(HaloSurface(HaloCountdown{choiceConsent("m-1"), 3, choiceNow}));
    model.setHaloSurface(HaloSurface(HaloCountdown{choiceConsent("m-1"), 2, choiceNow}));
    // The kind does not change, so the menu reason given here has no event to go with. It must be
    // dropped with this assignment; the consent shown last is expected with card, which would fail
    // if the reason were kept.
    flow.show(HaloSurface(HaloCountdown{choiceConsent("m-1"), 1, choiceNow}), Reason::menu);
    // Going out leaves no event, but it ends the countdown, so the consent after it counts as
    // newly shown.
    model.setHaloSurface(std::nullopt);
    model.setHaloSurface(HaloSurface(choiceConsent("m-1")));

    EXPECT_EQ(events->events(),
              (std::vector<LogEvent>{LogEvent::haloSurfaceShown(SurfaceKind::consent, Reason::menu),
                                     LogEvent::haloSurfaceShown(SurfaceKind::countdown, Reason::card),
                                     LogEvent::haloSurfaceShown(SurfaceKind::consent, Reason::card)}))
        << "a ticking countdown is logged once, and nothing going out is logged";
}

}  // namespace
}  // namespace ruzovired::testing
