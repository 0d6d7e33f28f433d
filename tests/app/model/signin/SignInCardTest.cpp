/*
 * Checks the sign-in card over a scripted model whose phase, error and onboarding flag the tests
 * write directly. The card reads them to decide whether it is a candidate, and sync() puts the
 * result on the model's surface. A change of phase only asks the flows for a sync, and the flows
 * here merely note it, so the tests call sync() themselves. Besides the model's values, the
 * outcome hangs on what the card remembers: an attempt made, a close by the user, and a
 * confirmation being shown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "halo/timing/doubles/ManualHaloDelayScheduler.h"
#include "model/doubles/RecordingModelFlows.h"
#include "model/doubles/ScriptedSignInCardModel.h"
#include "model/signin/SignInCard.h"

namespace ruzovired::testing {
namespace {

// The sign-in card on its own, over a scripted model: a workspace, a link and an e-mail the model
// answers with, a dwell fired by hand, and the flows that note every sync asked of them.
class SignInCardTest : public ::testing::Test {
  protected:
    SignInCardTest() {
        model.workspace = "Acme";
        model.link = "https://sign-in.example/authorize";
        model.noBrowser = true;
        model.email = "ana@example.com";
    }

    SignInCard::Dependencies dependencies() { return {.flows = flows, .dwell = dwell}; }
    // Replaces the card and with it everything it remembered, so a loop can build one for each
    // case. The reference holds until the next build or reset.
    SignInCard& build() {
        card = std::make_shared<SignInCard>(dependencies(), model);
        return *card;
    }
    // The model already has the new phase when the card is told of the old one, so the card can
    // compare the two.
    void movePhase(SignInPhase next) {
        const SignInPhase previous = std::exchange(model.phase, std::move(next));
        card->phaseDidChange(previous);
    }
    const HaloSignIn* shown() const { return model.surface ? model.surface->get<HaloSignIn>() : nullptr; }

    // Declared before the card, so the model is destroyed after the card that was built over it.
    ScriptedSignInCardModel model;
    std::shared_ptr<RecordingModelFlows> flows = std::make_shared<RecordingModelFlows>();
    std::shared_ptr<ManualHaloDelayScheduler> dwell = std::make_shared<ManualHaloDelayScheduler>();
    std::shared_ptr<SignInCard> card;
};

TEST_F(SignInCardTest, BuildingWithoutACollaboratorIsRefused) {
    const struct {
        const char* name;
        std::function<void(SignInCard::Dependencies&)> drop;
    } cases[] = {
        {"flows", [](SignInCard::Dependencies& d) { d.flows.reset(); }},
        {"dwell", [](SignInCard::Dependencies& d) { d.dwell.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each case, since the constructor takes it by move and the last case left
        // it one collaborator short.
        auto deps = dependencies();
        c.drop(deps);
        EXPECT_THROW(SignInCard(std::move(deps), model), std::invalid_argument);
    }
}

TEST_F(SignInCardTest, TheCandidateFollowsThePhaseTheAttemptAndTheUsersClose) {
    // An empty phase is signed out. While signed out a card needs both an attempt and an error to
    // be offered, while a phase under way needs neither, but a close by the user or a running
    // onboarding keeps the card out.
    const struct {
        const char* name;
        SignInPhase phase;
        std::optional<std::string> error;
        std::function<void(SignInCard&)> before;
        bool onboarding;
        bool offered;
    } cases[] = {
        {"signed out, never tried", {}, "Could not reach Orvik.", {}, false, false},
        {"signed out after an attempt that failed",
         {},
         "Could not reach Orvik.",
         [](SignInCard& c) { c.markAttempt(); },
         false,
         true},
        {"signed out after an attempt, no error",
         {},
         std::string(),
         [](SignInCard& c) { c.markAttempt(); },
         false,
         false},
        {"waiting for the browser",
         SignInPhase{SignInPhase::WaitingForBrowser{}},
         std::nullopt,
         {},
         false,
         true},
        {"waiting, closed by the user", SignInPhase{SignInPhase::WaitingForBrowser{}}, std::nullopt,
         [](SignInCard& c) { c.keepAway(); }, false, false},
        {"a closed card brought back", SignInPhase{SignInPhase::Registering{}}, std::nullopt,
         [](SignInCard& c) { c.keepAway(), c.bringBack(); }, false, true},
        {"paired without the confirmation",
         SignInPhase{SignInPhase::Paired{"d-1"}},
         std::nullopt,
         {},
         false,
         false},
        {"waiting while the onboarding runs",
         SignInPhase{SignInPhase::WaitingForBrowser{}},
         std::nullopt,
         {},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.phase = c.phase;
        model.error = c.error;
        model.onboarding = c.onboarding;
        auto& built = build();
        // Cases that need no preparation leave this function empty, and calling an empty
        // std::function would throw.
        if (c.before)
            c.before(built);
        const auto candidate = built.candidate();
        ASSERT_EQ(candidate.has_value(), c.offered);
        if (!candidate)
            continue;
        EXPECT_EQ(candidate->workspaceName, "Acme");
        EXPECT_EQ(candidate->signInLink, model.link);
        EXPECT_TRUE(candidate->browserDidNotOpen);
        EXPECT_EQ(candidate->lastError, c.error);
        EXPECT_FALSE(candidate->email) << "the e-mail only once paired";
    }
}

TEST_F(SignInCardTest, PairedStraightFromRegisteringConfirmsWithTheEmailForTheDwellOnly) {
    build();
    // The old failure and the residual flag are planted so that the confirmation is seen to show
    // neither an error nor a way to start over.
    model.error = "an old failure";
    model.residual = true;
    movePhase(SignInPhase{SignInPhase::Registering{}});
    EXPECT_TRUE(card->attempted()) << "a phase under way is an attempt";
    movePhase(SignInPhase{SignInPhase::Paired{"d-1"}});
    EXPECT_TRUE(card->showsPaired());
    EXPECT_EQ(dwell->pendingDelay(), SignInCard::pairedDwellSeconds);
    EXPECT_EQ(flows->count("syncHaloSignIn"), 2u) << "every change of phase asks for a sync";

    // The flows have only counted the two requests, so the card reaches the surface by this call.
    card->sync();
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->phase.kind(), SignInView::Phase::Kind::paired);
    EXPECT_EQ(shown()->email, "ana@example.com");
    EXPECT_FALSE(shown()->lastError) << "no failure on a confirmation";
    EXPECT_FALSE(shown()->showsStartOver);

    // The end of the dwell clears the surface by itself, with no further sync from the test, and
    // forgets the attempt along with the confirmation.
    ASSERT_TRUE(dwell->fire());
    EXPECT_FALSE(model.surface) << "the confirmation goes when the dwell ends";
    EXPECT_FALSE(card->showsPaired());
    EXPECT_FALSE(card->attempted());
}

TEST_F(SignInCardTest, ADwellEndingAfterTheCardIsGoneDoesNothing) {
    build();
    movePhase(SignInPhase{SignInPhase::Registering{}});
    movePhase(SignInPhase{SignInPhase::Paired{"d-1"}});
    card->sync();
    const auto published = model.published.size();
    // The dwell still holds its callback when the card is destroyed. Firing it returns true, so
    // the callback was pending, and it must then publish nothing.
    card.reset();
    EXPECT_TRUE(dwell->fire());
    EXPECT_EQ(model.published.size(), published);
}

TEST_F(SignInCardTest, TheUsersCloseForgetsAFinishedAttemptAndOnlyHidesARunningOne) {
    const struct {
        const char* name;
        SignInPhase phase;
        bool keptAway;
        bool attempted;
    } cases[] = {
        {"running", SignInPhase{SignInPhase::WaitingForBrowser{}}, true, true},
        {"failed", SignInPhase{}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.phase = c.phase;
        model.error = "Could not reach Orvik.";
        model.surface.reset();
        // The attempt is marked in both cases, as the failed one would otherwise have no card to
        // close. The running case keeps the mark after the close, and the failed one loses it.
        build().markAttempt();
        card->sync();
        ASSERT_TRUE(shown());
        card->close();
        EXPECT_FALSE(model.surface);
        EXPECT_EQ(card->closedByUser(), c.keptAway);
        EXPECT_EQ(card->attempted(), c.attempted);
        // The phase and the error are as before, so only what the card remembers of the close can
        // keep it away now.
        card->sync();
        EXPECT_FALSE(model.surface) << "a closed card stays closed";
    }
}

TEST_F(SignInCardTest, ACloseWithoutTheCardShownChangesNothing) {
    build().markAttempt();
    // Another surface holds the panel, so the close is not meant for the card: neither that
    // surface nor the attempt may change.
    model.surface = HaloSurface(HaloNudge{"m-1"});
    card->close();
    EXPECT_EQ(model.surface, HaloSurface(HaloNudge{"m-1"}));
    EXPECT_TRUE(card->attempted());
}

TEST_F(SignInCardTest, ReopeningBringsAClosedCardBackThroughTheFlows) {
    // reopen() has to undo this close. It also marks an attempt, which is how a card whose sign-in
    // has failed can show its error.
    build().keepAway();
    card->reopen();
    EXPECT_TRUE(card->attempted());
    EXPECT_FALSE(card->closedByUser());
    EXPECT_EQ(flows->count("syncHaloSignIn"), 1u);
}

TEST_F(SignInCardTest, WhileTheOnboardingRunsASyncIsTheOnboardingsAndTheCardStaysOut) {
    model.phase = SignInPhase{SignInPhase::WaitingForBrowser{}};
    model.onboarding = true;
    build().sync();
    // The one sync was passed on to the onboarding, and the card published nothing of its own.
    EXPECT_EQ(model.onboardingSyncs, 1);
    EXPECT_TRUE(model.published.empty());
}

TEST_F(SignInCardTest, TheOnboardingStepShowsAnErrorOnlyAfterAnAttemptAndTheEmailOnlyOncePaired) {
    const struct {
        const char* name;
        SignInPhase phase;
        bool attempted;
        std::optional<std::string> error;
        std::optional<std::string> email;
    } cases[] = {
        {"not tried", {}, false, std::nullopt, std::nullopt},
        {"tried", {}, true, "Could not reach Orvik.", std::nullopt},
        {"paired", SignInPhase{SignInPhase::Paired{"d-1"}}, false, std::nullopt, "ana@example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.phase = c.phase;
        // The model holds this error in every case, so where the step shows none it is the card
        // that left it out: before an attempt, and once paired.
        model.error = "Could not reach Orvik.";
        model.onboarding = true;
        auto& built = build();
        if (c.attempted)
            built.markAttempt();
        const auto step = built.onboardingStep();
        EXPECT_EQ(step.lastError, c.error);
        EXPECT_EQ(step.email, c.email);
        EXPECT_EQ(step.workspaceName, "Acme");
    }
}

}  // namespace
}  // namespace ruzovired::testing
