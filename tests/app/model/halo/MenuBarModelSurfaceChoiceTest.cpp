/*
 * Runs whole polls over a built model to see which surface ends up on the panel when meetings come
 * closer while something already shows. Tests typically poll with distant meetings, put a surface
 * up, then poll again with other start times and read the shown kind. Further tests look at what a
 * displaced surface leaves behind: answered calls, the pending card, the pre-roll and its timers.
 * The last two ask the surface choice directly for a permission prompt and for stored consent
 * answers. Model, clock and stores come from the fixture, and the model has to be built before a
 * poll.
 */
#include <functional>

#include "app/model/HaloFlowsFixture.h"
#include "halo/HaloModel.h"
#include "model/ModelFlowMap.h"
#include "model/halo/SurfaceChoice.h"
#include "model/halo/UnplannedCalls.h"
#include "model/recording/ConsentGate.h"
#include "model/services/ServerStack.h"
#include "model/signin/SignInCard.h"

namespace ruzovired::testing {
namespace {

using SurfaceKind = LogEvent::HaloSurfaceKind;
using SurfaceReason = LogEvent::HaloSurfaceReason;

class MenuBarModelSurfaceChoice : public HaloFlowsFixture {
  protected:
    // The chosen flag separates a card picked from the menu, which can hold the panel for a
    // meeting other than the promoted one, from an ordinary consent, which gives way.
    HaloConsent choiceConsent(const std::string& id, bool chosen) {
        HaloConsent consent;
        consent.meetingExternalId = id;
        consent.title = "Planning";
        consent.chosenFromMenu = chosen;
        return consent;
    }
    std::shared_ptr<ClassifyCard> choiceCard() {
        return std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"});
    }
};

TEST_F(MenuBarModelSurfaceChoice, EachShownSurfaceKeepsOrGivesUpThePanelToThePollsCandidates) {
    const Uuid callId = Uuid::random();
    const struct Case {
        const char* name;
        // Puts the surface on show (and whatever stands behind it) once the first poll ran.
        std::function<void()> show;
        // Seconds until m-1 starts at the second poll; m-2 follows 300 s later. With 120 the two
        // meetings start in 120 s and 420 s.
        double nextStartsIn;
        std::optional<SurfaceKind> expected;
    } cases[] = {
        {"a touched classify card blocks the nudge",
         [this] {
             // Setting the name is what makes the card touched. The next case leaves the same card
             // unedited and loses it to the nudge.
             auto card = choiceCard();
             card->setName("Edited");
             model->setPendingClassification(card);
             model->halo().syncHaloClassify();
         },
         100, SurfaceKind::classify},
        {"an untouched classify card yields to the nudge",
         [this] {
             model->setPendingClassification(choiceCard());
             model->halo().syncHaloClassify();
         },
         100, SurfaceKind::nudge},
        {"a call offer yields to a nudge starting within 120 s",
         [this, callId] { model->setHaloSurface(HaloSurface(HaloCallOffer{callId})); }, 120,
         SurfaceKind::nudge},
        {"a call offer stays while the meeting is further off",
         [this, callId] { model->setHaloSurface(HaloSurface(HaloCallOffer{callId})); }, 121,
         SurfaceKind::callOffer},
        {"a call consent with a platform does not yield",
         [this, callId] {
             model->setHaloSurface(HaloSurface(HaloCallConsent{callId, ConferencingPlatform::zoom}));
         },
         100, SurfaceKind::callConsent},
        {"a countdown for the promoted meeting stays",
         [this] {
             // The countdown belongs to m-1, the nearer meeting at 100 s, so it is about the
             // promoted meeting and stays. The next case differs only in using m-2, and there the
             // nudge for m-1 takes over.
             model->setHaloSurface(HaloSurface(HaloCountdown{choiceConsent("m-1", false), 2, clockNow}));
         },
         100, SurfaceKind::countdown},
        {"a countdown for another meeting is cleared for the nudge",
         [this] {
             model->setHaloSurface(HaloSurface(HaloCountdown{choiceConsent("m-2", false), 2, clockNow}));
         },
         100, SurfaceKind::nudge},
        {"a menu-chosen card stays while its row is unrecorded",
         [this] { model->setHaloSurface(HaloSurface(choiceConsent("m-2", true))); }, 100,
         SurfaceKind::consent},
        {"a shown what's-new note holds against none",
         [this] {
             // At 900 s no nudge is due, so nothing competes with the note. The following case
             // shows the same note at 100 s, where the nudge wins.
             model->setHaloSurface(HaloSurface(HaloUpdatedNote{"2.4.0", {}}));
         },
         900, SurfaceKind::updated},
        {"a shown what's-new note gives way to the nudge",
         [this] {
             model->setHaloSurface(HaloSurface(HaloUpdatedNote{"2.4.0", {}}));
         },
         100, SurfaceKind::nudge},
        {"a nudge whose window has not come is replaced by nothing",
         [this] { model->setHaloSurface(HaloSurface(HaloNudge{"m-1"})); }, 900, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old model goes before a new one is built, so no surface, card or answered call
        // carries over between cases.
        model.reset();
        buildHalo();
        // Both meetings are far off here, at 3000 s and 3300 s, so the first poll runs before any
        // nudge is due and the case can set up its own surface.
        poll({meeting("m-1", 3000), meeting("m-2", 3300)});
        c.show();
        poll({meeting("m-1", c.nextStartsIn), meeting("m-2", c.nextStartsIn + 300)});
        EXPECT_EQ(shownKind(), c.expected);
    }
}

TEST_F(MenuBarModelSurfaceChoice, WhatGivesWayLeavesItsTraceAndNothingElse) {
    buildHalo();
    poll({meeting("m-1", 3000), meeting("m-2", 3300)});

    const Uuid callId = Uuid::random();
    // The offer loses to the nudge for m-1 at 100 s. Giving way counts as an answer for this call
    // id, which the next check reads.
    model->setHaloSurface(HaloSurface(HaloCallOffer{callId}));
    poll({meeting("m-1", 100), meeting("m-2", 400)});
    EXPECT_TRUE(model->flowMap().unplannedCalls().answered(callId)) << "the offer is never made again";

    // The nudge has to go first, so that the untouched card can take the panel and then be
    // displaced by the poll. The poll drops the card from the model as well, not just from the
    // panel.
    model->setHaloSurface(std::nullopt);
    model->setPendingClassification(choiceCard());
    model->halo().syncHaloClassify();
    poll({meeting("m-1", 100), meeting("m-2", 400)});
    EXPECT_FALSE(model->pendingClassification());

    model->setHaloSurface(HaloSurface(HaloCountdown{choiceConsent("m-2", false), 2, clockNow}));
    model->halo().recordFromHaloConsent(clockNow);  // no consent card shows: nothing
    // This consent is for m-2 while m-1 is 100 s away, so the poll takes it down. No pre-roll may
    // be running afterwards.
    model->setHaloSurface(HaloSurface(choiceConsent("m-2", false)));
    poll({meeting("m-1", 100), meeting("m-2", 400)});
    EXPECT_FALSE(model->flowMap().consentGate().preRollRunning());
}

TEST_F(MenuBarModelSurfaceChoice, ACountdownClearedForAnotherMeetingStopsItsTimer) {
    buildHalo();
    poll({meeting("m-1", 3000), meeting("m-2", 3300)});
    model->setHaloSurface(HaloSurface(choiceConsent("m-1", false)));
    // Recording from the shown consent card starts the pre-roll; the ASSERT makes sure there is a
    // running timer for the rest of the test to stop.
    model->halo().recordFromHaloConsent(clockNow);
    ASSERT_TRUE(model->flowMap().consentGate().preRollRunning());

    // The second poll repeats the same start times, so the stored skip is what changes the outcome
    // for m-1.
    decide("m-1", ConsentOutcome::skip);
    poll({meeting("m-1", 3000), meeting("m-2", 3300)});

    EXPECT_NE(shownKind(), SurfaceKind::countdown);
    EXPECT_FALSE(model->flowMap().consentGate().preRollRunning());
    // Looks at the timers themselves, since a cleared surface alone would not show that the
    // countdown stopped ticking.
    EXPECT_EQ(repeatingTimers.running(), 0u);
}

TEST_F(MenuBarModelSurfaceChoice, TheKindsThePassShowsAreLoggedAsPollOrOther) {
    buildHalo();
    poll({meeting("m-1", 60)});
    // Kept before the phase changes, because phaseDidChange is told the previous phase while the
    // model already holds the new one.
    const SignInPhase before = model->signInPhase();
    model->setSignInPhase(SignInPhase{SignInPhase::WaitingForBrowser{}});
    model->flowMap().signInCard().phaseDidChange(before);
    poll({meeting("m-1", 60)});
    model->setSignInPhase(SignInPhase{SignInPhase::SignedOut{}});
    model->flowMap().signInCard().phaseDidChange(SignInPhase{SignInPhase::WaitingForBrowser{}});
    // With the sign-in card gone the nudge comes back. It is logged a second time because another
    // kind showed in between.
    poll({meeting("m-1", 60)});

    EXPECT_EQ(shownEvents(),
              (std::vector<LogEvent>{LogEvent::haloSurfaceShown(SurfaceKind::nudge, SurfaceReason::poll),
                                     LogEvent::haloSurfaceShown(SurfaceKind::signIn, SurfaceReason::other),
                                     LogEvent::haloSurfaceShown(SurfaceKind::nudge, SurfaceReason::poll)}));
}

TEST_F(MenuBarModelSurfaceChoice, APermissionPromptComesTwoMinutesBeforeAMeetingWithoutTheMicrophone) {
    const struct {
        const char* name;
        double startsIn;
        bool prompt;
    } cases[] = {{"at 120 s", 120, true}, {"at 121 s", 121, false}, {"once begun", -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        // Replaced before buildHalo so the new model is built with this inspector, under which the
        // microphone permission counts as missing.
        permissions = std::make_shared<FixedPermissionInspector>(false, true);
        buildHalo();
        health->health()->goIdle();
        auto planned = meeting("m-1", c.startsIn);
        // Asks for the candidate directly, without a poll. The empty last argument supplies no
        // check, so the model's own check decides.
        const auto prompt = model->flowMap().haloSurfaceChoice().permissionCandidate(
            clockNow,
            UpcomingMeetingRow{"m-1", "", "Planning", std::nullopt, false, false, false, false,
                               planned.startsAt, planned.endsAt},
            {});
        ASSERT_EQ(prompt.has_value(), c.prompt);
        if (prompt) {
            EXPECT_EQ(prompt->reason, HealthReason::micPermissionMissing);
            // Only the 120 s case yields a prompt, so the fixed number is enough here.
            EXPECT_EQ(prompt->secondsUntilStart, 120);
            EXPECT_EQ(prompt->title, "Planning");
        }
    }
}

TEST_F(MenuBarModelSurfaceChoice, AStoredSkipAcknowledgesNothingAndIsNotLookedUpAgain) {
    buildHalo();
    decide("m-1", ConsentOutcome::skip);
    EXPECT_FALSE(model->flowMap().haloSurfaceChoice().acknowledgedAt("m-1"));
    // Saved straight to the store after the first lookup cached the skip. A fresh read would find
    // this record answer and return a time, so the empty result proves the cache was used.
    model->flowMap().serverStack().consentStore()->save(
        ConsentDecision("m-1", ConsentOutcome::record, std::nullopt, clockNow, 3));
    EXPECT_FALSE(model->flowMap().haloSurfaceChoice().acknowledgedAt("m-1"))
        << "the skip stays cached for its meeting";

    EXPECT_FALSE(model->flowMap().haloSurfaceChoice().acknowledgedAt("m-2")) << "no answer: nothing cached";
    // Because the empty lookup before it was not cached, this later answer is found, and its time
    // is the clock's current instant.
    decide("m-2", ConsentOutcome::record);
    EXPECT_EQ(model->flowMap().haloSurfaceChoice().acknowledgedAt("m-2"), clockNow);
    EXPECT_EQ(model->flowMap().haloSurfaceChoice().acknowledgedAt("m-2"), clockNow)
        << "read again from the cache";
}

}  // namespace
}  // namespace ruzovired::testing
