/*
 * Checks when the sign-in card takes the halo panel and when it gives it up, with the surface
 * choice of a real model at work. A change of phase reaches the card together with the phase
 * before it, the card offers itself or not, and the result is read from haloSurface(). Timeouts
 * and the two-second confirmation run on timers moved by hand. The card gives way to the
 * onboarding and to a question or recording in progress, but replaces mere prompts.
 */
#include "app/model/HaloFlowsFixture.h"
#include "auth/PairingCopy.h"
#include "halo/HaloModel.h"
#include "model/ModelFlowMap.h"
#include "model/halo/SurfaceChoice.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/signin/BrowserSignIn.h"
#include "model/signin/SignInCard.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelSignInCard : public HaloFlowsFixture {
  protected:
    // The card judges the step between two phases, not just the new one, so the old phase is read
    // before it is overwritten and passed on afterwards. Registering to Paired confirms, for
    // example, while WaitingForBrowser to Paired does not.
    void movePhase(SignInPhase next) {
        const SignInPhase previous = model->signInPhase();
        model->setSignInPhase(std::move(next));
        model->flowMap().signInCard().phaseDidChange(previous);
    }
    // Gives nothing both when the panel is empty and when it shows some other surface.
    std::optional<SignInView::Phase::Kind> cardPhase() const {
        const auto* card = shownAs<HaloSignIn>();
        return card ? std::optional(card->phase.kind()) : std::nullopt;
    }
};

TEST_F(MenuBarModelSignInCard, ACardClosedWhileWaitingComesBackWhenTheAttemptExpires) {
    buildHalo(false);
    model->halo().beginSignInFromHalo();
    model->flowMap().signInCard().reopen();
    EXPECT_EQ(cardPhase(), SignInView::Phase::Kind::waitingForBrowser);

    model->halo().closeHaloSignIn();
    EXPECT_FALSE(model->haloSurface());
    // Makes the surface choice run again, since a closed card must stay out of later choices too
    // and not just vanish once.
    model->flowMap().haloSurfaceChoice().update(clockNow, std::nullopt);
    EXPECT_FALSE(model->haloSurface()) << "closed for the rest of the attempt";

    timers.advance(BrowserSignIn::timeoutSeconds);

    const auto* card = shownAs<HaloSignIn>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->phase.kind(), SignInView::Phase::Kind::signedOut);
    EXPECT_EQ(card->lastError, std::string(PairingCopy::attemptExpiredMessage));
    EXPECT_EQ(std::string(PairingCopy::attemptExpiredMessage),
              "This sign-in took too long and has expired. Start signing in again.");

    // Closing means something else here than above: the attempt has ended, so the card forgets it
    // instead of hiding until it is over.
    model->halo().closeHaloSignIn();
    EXPECT_FALSE(model->haloSurface());
    EXPECT_FALSE(model->flowMap().signInCard().attempted()) << "a closed failure is forgotten";
}

TEST_F(MenuBarModelSignInCard, ATimeOutAfterTheCallbackOnlyDropsItsHandle) {
    buildHalo(false);
    model->halo().beginSignInFromHalo();
    movePhase(SignInPhase{SignInPhase::Registering{}});
    // Called directly, as if the timer had fired late. With the callback already in, the timeout
    // must neither sign out nor leave an error.
    model->flowMap().signIn().timedOut();
    EXPECT_TRUE(model->signInPhase().is<SignInPhase::Registering>());
    EXPECT_FALSE(model->lastError());
    EXPECT_EQ(cardPhase(), SignInView::Phase::Kind::registering);
}

TEST_F(MenuBarModelSignInCard, OnlyAPairingThatWasRegisteringConfirmsForTwoSeconds) {
    const struct {
        const char* name;
        SignInPhase from;
        bool confirms;
    } cases[] = {
        {"from registering", SignInPhase{SignInPhase::Registering{}}, true},
        {"from waiting for the browser", SignInPhase{SignInPhase::WaitingForBrowser{}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's model goes before the next is built, so no card or attempt carries
        // over.
        model.reset();
        buildHalo(false);
        movePhase(c.from);
        movePhase(SignInPhase{SignInPhase::Paired{"device-1"}});
        // Without the confirmation there is nothing on the panel and no dwell waiting to end, so
        // the case stops here.
        if (!c.confirms) {
            EXPECT_FALSE(model->haloSurface());
            EXPECT_FALSE(signInDwell->hasPending());
            continue;
        }
        EXPECT_EQ(cardPhase(), SignInView::Phase::Kind::paired);
        EXPECT_EQ(signInDwell->pendingDelay(), 2.0);
        signInDwell->fire();
        EXPECT_FALSE(model->haloSurface());
        EXPECT_FALSE(model->flowMap().signInCard().showsPaired());
    }
}

TEST_F(MenuBarModelSignInCard, DuringOnboardingTheOnboardingSurfaceSyncsInstead) {
    buildHalo(false);
    model->flowMap().firstRunOnboarding().onboarding().stage = HaloOnboardingFlow::Stage::signIn();
    movePhase(SignInPhase{SignInPhase::WaitingForBrowser{}});
    EXPECT_FALSE(model->flowMap().signInCard().candidate());
    const auto* onboarding = shownAs<HaloOnboarding>();
    ASSERT_TRUE(onboarding) << "the onboarding's sign-in step shows in place of the card";
    ASSERT_TRUE(onboarding->step.signIn());
    EXPECT_EQ(onboarding->step.signIn()->phase.kind(), SignInView::Phase::Kind::waitingForBrowser);
}

TEST_F(MenuBarModelSignInCard, TheCardTakesThePanelFromPromptsButNeverFromAQuestionInProgress) {
    HaloConsent gate;
    gate.meetingExternalId = "m-1";
    gate.answersConsentGate = true;
    const struct {
        const char* name;
        HaloSurface shown;
        bool replaced;
    } cases[] = {
        {"a nudge", HaloNudge{"m-1"}, true},
        {"a permission prompt", HaloPermissionPrompt{"m-1"}, true},
        {"a stuck upload", HaloStuckRecording{LibraryRow{Uuid::random()}, 1}, true},
        {"the update note", HaloUpdatedNote{"2.4.0"}, true},
        {"the consent gate", gate, true},
        {"a countdown", HaloCountdown{HaloConsent{"m-1"}, 2}, false},
        {"the recording pill", HaloRecording{"m-1"}, false},
        {"a classify card",
         HaloClassify{std::make_shared<ClassifyCard>(ClassifyCard::Fields{.externalId = "adhoc-1"})}, false},
        {"a call offer", HaloCallOffer{Uuid::random()}, false},
    };
    buildHalo(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the card out of the way and the phase back to signed out, so that a card from the
        // case before cannot pass for this one's. Only then is the other surface set, and reopen()
        // undoes the closing before the phase moves on.
        model->flowMap().signInCard().keepAway();
        movePhase(SignInPhase{SignInPhase::SignedOut{}});
        model->setHaloSurface(c.shown);
        model->flowMap().signInCard().reopen();
        movePhase(SignInPhase{SignInPhase::WaitingForBrowser{}});
        EXPECT_EQ(shownAs<HaloSignIn>() != nullptr, c.replaced);
    }
}

}  // namespace
}  // namespace ruzovired::testing
