/*
 * Follows the onboarding through the whole model: halo actions change the stage, a sync turns the
 * stage into a halo surface, and the tests read that surface back. Sign-in phases are moved by
 * hand, and the two dwells, one after pairing and one on the done step, end when a test fires
 * them. The stage is kept apart from the surface, so another card can hold the panel while the
 * onboarding goes on. Completion is stored in preferences that survive a model, which is how a
 * later launch knows about it.
 */
#include "app/model/HaloFlowsFixture.h"
#include "consent/FirstRunState.h"
#include "halo/HaloModel.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"
#include "model/ModelFlowMap.h"
#include "model/doubles/ModelFakes.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/signin/SignInCard.h"

namespace ruzovired::testing {
namespace {

using OnboardingFlowStage = HaloOnboardingFlow::Stage;
using OnboardingStepKind = HaloOnboarding::Step::Kind;

class MenuBarModelOnboarding : public HaloFlowsFixture {
  protected:
    // The dwell and the menu opener are swapped in after the build and before any stage is set, so
    // no real delay is started and each opening is counted.
    MenuBarModel& buildOnboarding(bool paired = false) {
        auto& built = buildHalo(paired);
        built.flowMap().firstRunOnboarding().onboarding().doneDwell = doneDwell;
        built.flowMap().firstRunOnboarding().onboarding().openMenu = [this] { ++menuOpenings; };
        return built;
    }
    // The card is told which phase it came from, so the old phase has to be read before the new
    // one is set. Setting the phase alone would leave out phaseDidChange().
    void movePhase(SignInPhase next) {
        const SignInPhase previous = model->signInPhase();
        model->setSignInPhase(std::move(next));
        model->flowMap().signInCard().phaseDidChange(previous);
    }
    // Puts the onboarding at a stage without the steps before it. Setting the stage publishes
    // nothing, so the sync is what brings the step to the panel, and it may advance the stage or
    // yield to a card already there.
    void startAt(OnboardingFlowStage stage) {
        model->flowMap().firstRunOnboarding().onboarding().stage = std::move(stage);
        model->flowMap().firstRunOnboarding().sync();
    }
    std::optional<OnboardingStepKind> shownStep() const {
        const auto* onboarding = shownAs<HaloOnboarding>();
        return onboarding ? std::optional(onboarding->step.kind()) : std::nullopt;
    }
    // Counts publishes, not distinct steps: of the recorded surfaces nothing, welcome, nudge,
    // welcome, it counts two. Tests compare it before and after an action to see whether the step
    // was published again.
    std::size_t onboardingPublishes() const {
        std::size_t count = 0;
        for (const auto& surface : surfaces)
            count += surface && surface->get<HaloOnboarding>() ? 1 : 0;
        return count;
    }
    // Reads the stored key itself instead of asking the flow, and takes a key that was never
    // written as not complete.
    bool firstRunCompleteInPreferences() const {
        return defaults->boolValue(FirstRunState::key).value_or(false);
    }

    std::shared_ptr<ManualHaloDelayScheduler> doneDwell = std::make_shared<ManualHaloDelayScheduler>();
    int menuOpenings = 0;
};

TEST_F(MenuBarModelOnboarding, ALaunchWithoutPairingOrRecordingsWelcomesTheUser) {
    buildOnboarding();
    model->flowMap().firstRunOnboarding().presentIfNeeded();
    settle();
    EXPECT_EQ(model->flowMap().firstRunOnboarding().onboarding().stage, OnboardingFlowStage::welcome());
    EXPECT_EQ(shownStep(), OnboardingStepKind::welcome);
}

// The rows divide the cards into those the welcome may push aside and those it must leave alone.
// The earlier-step row uses a done step, so seeing a welcome afterwards proves that it was
// replaced and not merely left in place.
TEST_F(MenuBarModelOnboarding, TheWelcomeReplacesOnlyNothingAStuckUploadTheUpdateNoteOrItsOwnStep) {
    const struct {
        const char* name;
        std::optional<HaloSurface> shown;
        bool replaced;
    } cases[] = {
        {"nothing", std::nullopt, true},
        {"a stuck upload", HaloSurface(HaloStuckRecording{LibraryRow{Uuid::random()}, 1}), true},
        {"the update note", HaloSurface(HaloUpdatedNote{"2.4.0"}), true},
        {"an earlier step", HaloSurface(HaloOnboarding{HaloOnboarding::Step::done(std::nullopt)}), true},
        {"a meeting nudge", HaloSurface(HaloNudge{"m-1"}), false},
        {"a permission prompt", HaloSurface(HaloPermissionPrompt{"m-1"}), false},
        {"the sign-in card", HaloSurface(HaloSignIn{}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each row, so neither the stage nor the card of the row before carries
        // over.
        model.reset();
        buildOnboarding();
        // The card has to be on the panel before the stage is synced, since it is the sync that
        // decides between replacing and yielding.
        model->setHaloSurface(c.shown);
        startAt(OnboardingFlowStage::welcome());
        EXPECT_EQ(shownStep() == OnboardingStepKind::welcome, c.replaced);
        if (!c.replaced) {
            EXPECT_EQ(model->haloSurface(), c.shown) << "the onboarding yields";
        }
    }
}

TEST_F(MenuBarModelOnboarding, GetStartedLeadsToTheSignInStepOnceAndASecondPressDoesNothing) {
    buildOnboarding();
    startAt(OnboardingFlowStage::welcome());
    model->halo().onboardingGetStarted();
    ASSERT_EQ(shownStep(), OnboardingStepKind::signIn);
    const auto* step = shownAs<HaloOnboarding>();
    EXPECT_EQ(step->step.signIn()->phase.kind(), SignInView::Phase::Kind::signedOut);
    // Taken after the first press, so any further publish must come from the second one.
    const auto publishes = onboardingPublishes();
    model->halo().onboardingGetStarted();
    EXPECT_EQ(model->flowMap().firstRunOnboarding().onboarding().stage, OnboardingFlowStage::signIn());
    EXPECT_EQ(onboardingPublishes(), publishes);
}

TEST_F(MenuBarModelOnboarding, AnAlreadyPairedComputerGoesFromWelcomeToPermissionsInOneSync) {
    buildOnboarding(true);
    startAt(OnboardingFlowStage::welcome());
    EXPECT_EQ(shownStep(), OnboardingStepKind::welcome) << "the welcome card stays until the user moves on";
    // One press passes through sign-in without stopping there: the computer is paired and no
    // confirmation is being held, so the same sync goes on to permissions.
    model->halo().onboardingGetStarted();
    EXPECT_EQ(shownStep(), OnboardingStepKind::permissions);
    EXPECT_EQ(model->flowMap().firstRunOnboarding().onboarding().stage, OnboardingFlowStage::permissions());
}

TEST_F(MenuBarModelOnboarding, ASignInBegunFromTheMenuTurnsTheWelcomeIntoTheSignInStep) {
    buildOnboarding();
    startAt(OnboardingFlowStage::welcome());
    // This is the menu's way into sign-in, not the onboarding's button. The stage follows because
    // the phase has left signed out.
    model->halo().beginSignInFromHalo();
    ASSERT_EQ(shownStep(), OnboardingStepKind::signIn);
    EXPECT_EQ(shownAs<HaloOnboarding>()->step.signIn()->phase.kind(),
              SignInView::Phase::Kind::waitingForBrowser);
    EXPECT_FALSE(shownAs<HaloSignIn>()) << "no stand-alone card while the onboarding runs";
}

TEST_F(MenuBarModelOnboarding, TheOnboardingsSignInButtonMarksTheAttemptAsTheUsers) {
    buildOnboarding();
    startAt(OnboardingFlowStage::signIn());
    // The card is first told to keep away, so the press is tested against a card that has to be
    // brought back for the user's new attempt.
    model->flowMap().signInCard().keepAway();
    model->halo().beginSignInFromOnboarding();
    EXPECT_TRUE(model->flowMap().signInCard().attempted());
    EXPECT_FALSE(model->flowMap().signInCard().closedByUser());
    EXPECT_EQ(shownAs<HaloOnboarding>()->step.signIn()->phase.kind(),
              SignInView::Phase::Kind::waitingForBrowser);
}

TEST_F(MenuBarModelOnboarding, AnErrorReachesTheSignInStepOnlyAfterAnAttempt) {
    buildOnboarding();
    model->setLastError(std::string("Could not reach Orvik."));
    startAt(OnboardingFlowStage::signIn());
    // The error was there before the user tried anything, so the step leaves it out.
    EXPECT_FALSE(shownAs<HaloOnboarding>()->step.signIn()->lastError);
    model->halo().beginSignInFromOnboarding();
    model->setLastError(std::string("Could not reach Orvik."));
    // Going back to signed out is how a failed attempt ends; this time the same text is shown,
    // because an attempt was made.
    movePhase(SignInPhase{SignInPhase::SignedOut{}});
    EXPECT_EQ(shownAs<HaloOnboarding>()->step.signIn()->lastError, "Could not reach Orvik.");
}

TEST_F(MenuBarModelOnboarding, APairingHoldsThePairedRowForTwoSecondsThenAsksForPermissions) {
    buildOnboarding();
    startAt(OnboardingFlowStage::signIn());
    model->halo().beginSignInFromOnboarding();
    movePhase(SignInPhase{SignInPhase::Registering{}});
    movePhase(SignInPhase{SignInPhase::Paired{"device-1"}});
    // Still the sign-in step although the phase is paired: the permissions step waits until the
    // dwell is fired below.
    ASSERT_EQ(shownStep(), OnboardingStepKind::signIn);
    EXPECT_EQ(shownAs<HaloOnboarding>()->step.signIn()->phase.kind(), SignInView::Phase::Kind::paired);
    EXPECT_EQ(signInDwell->pendingDelay(), 2.0);
    signInDwell->fire();
    EXPECT_EQ(shownStep(), OnboardingStepKind::permissions);
}

TEST_F(MenuBarModelOnboarding, AChangedGrantRepublishesThePermissionsStepAndAnUnchangedOneDoesNot) {
    buildOnboarding(true);
    startAt(OnboardingFlowStage::permissions());
    const auto before = onboardingPublishes();
    // Flips whatever value the fixture began with, so the grant really changes and the test does
    // not depend on the default.
    model->setMicrophoneGranted(!model->microphoneGranted());
    EXPECT_EQ(onboardingPublishes(), before + 1);
    EXPECT_EQ(shownAs<HaloOnboarding>()->step.grants()->microphone, model->microphoneGranted());
    model->setSystemAudioGranted(!model->systemAudioGranted());
    EXPECT_EQ(onboardingPublishes(), before + 1) << "the separate call-audio flag does not enter the grants";
    // The call-audio row follows the authorization, not the flag changed above. Denied turns it
    // into the row that opens the settings, and brings the count to two above the start.
    model->setSystemAudioAuthorization(AudioCaptureAuthorization::denied);
    EXPECT_EQ(shownAs<HaloOnboarding>()->step.grants()->callAudio, OnboardingCallAudioRow::openSettings);
    EXPECT_EQ(onboardingPublishes(), before + 2);
}

TEST_F(MenuBarModelOnboarding, ContinueShowsOneDoneStepThenCompletesTheFirstRunAndOpensTheMenu) {
    buildOnboarding(true);
    poll({meeting("m-1", 1800, "Design review")});
    // Whatever card the poll brought leaves the panel to the onboarding.
    model->setHaloSurface(std::nullopt);
    startAt(OnboardingFlowStage::permissions());
    model->halo().onboardingContinue();
    // The stage is already done, so the second press must leave the step and its dwell as they
    // are.
    model->halo().onboardingContinue();
    const auto* done = shownAs<HaloOnboarding>();
    // nextLine() gives access to an optional line: it can be reached on a done step even when the
    // line itself is empty, as the test without a meeting shows.
    ASSERT_TRUE(done && done->step.nextLine());
    // The time is taken from the status menu at the same clock, so the test does not fix a format
    // or time zone and both places must agree.
    const auto expected =
        "Next: Design review \u00b7 " + model->statusMenu().inputs(clockNow).nextMeeting->time;
    EXPECT_EQ(*done->step.nextLine(), expected);
    EXPECT_EQ(model->flowMap().firstRunOnboarding().onboarding().stage, OnboardingFlowStage::done(expected));
    EXPECT_EQ(doneDwell->pendingDelay(), 4.0);
    // Showing the done step completes nothing yet; a model closed during the dwell would leave the
    // first run open.
    EXPECT_FALSE(firstRunCompleteInPreferences());
    doneDwell->fire();
    EXPECT_TRUE(firstRunCompleteInPreferences());
    EXPECT_FALSE(model->haloSurface());
    EXPECT_FALSE(model->flowMap().firstRunOnboarding().onboarding().stage);
    EXPECT_EQ(menuOpenings, 1);
}

TEST_F(MenuBarModelOnboarding, WithoutANextMeetingTheDoneStepHasNoSecondLine) {
    buildOnboarding(true);
    startAt(OnboardingFlowStage::permissions());
    model->halo().onboardingContinue();
    ASSERT_TRUE(shownAs<HaloOnboarding>());
    EXPECT_EQ(*shownAs<HaloOnboarding>()->step.nextLine(), std::nullopt);
}

TEST_F(MenuBarModelOnboarding, ContinueOutsideThePermissionsStepDoesNothing) {
    buildOnboarding();
    startAt(OnboardingFlowStage::welcome());
    model->halo().onboardingContinue();
    EXPECT_EQ(model->flowMap().firstRunOnboarding().onboarding().stage, OnboardingFlowStage::welcome());
    // A done step would have started the dwell, so none pending confirms that the press was
    // ignored.
    EXPECT_FALSE(doneDwell->hasPending());
}

TEST_F(MenuBarModelOnboarding, AnOfferThatReplacedTheDonePillStaysWhenTheDwellEnds) {
    buildOnboarding(true);
    startAt(OnboardingFlowStage::permissions());
    model->halo().onboardingContinue();
    const HaloSurface offer(HaloNudge{"m-9"});
    model->setHaloSurface(offer);
    // The dwell still completes the first run, but it removes the surface only if that is the
    // onboarding's own.
    doneDwell->fire();
    EXPECT_TRUE(firstRunCompleteInPreferences());
    EXPECT_EQ(model->haloSurface(), offer);
}

TEST_F(MenuBarModelOnboarding, FinishingWhileRecordingDoesNotOpenTheMenu) {
    buildOnboarding(true);
    auto session = std::make_shared<FakeCaptureSession>();
    session->running = true;
    // The session must be in place before finishing, because that is when the flow asks whether a
    // recording runs.
    model->setRecordingSession(session);
    startAt(OnboardingFlowStage::permissions());
    model->halo().finishOnboarding();
    EXPECT_TRUE(firstRunCompleteInPreferences());
    EXPECT_EQ(menuOpenings, 0);
}

TEST_F(MenuBarModelOnboarding,
       EscapeDuringTheBrowserSignInEndsTheOnboardingAndKeepsTheCardAwayForThatAttempt) {
    buildOnboarding();
    startAt(OnboardingFlowStage::signIn());
    model->halo().beginSignInFromOnboarding();
    model->halo().finishOnboarding();
    EXPECT_TRUE(firstRunCompleteInPreferences());
    EXPECT_TRUE(model->flowMap().signInCard().closedByUser());
    EXPECT_FALSE(model->haloSurface());
    EXPECT_EQ(menuOpenings, 1);
    // The same attempt goes on after the onboarding has ended. Both phases are sent through the
    // card, which would be free to appear now that no onboarding holds it back, and must stay away
    // since the user closed it.
    movePhase(SignInPhase{SignInPhase::PickOrg{{RuzoviredOrg{"a", "A", "member", true}}}});
    movePhase(SignInPhase{SignInPhase::Registering{}});
    EXPECT_FALSE(model->haloSurface()) << "no stand-alone card while that attempt picks or registers";
}

TEST_F(MenuBarModelOnboarding, FinishingWithoutAStageChangesNothing) {
    buildOnboarding();
    // With no stage there is no run to end. Completing here would stop a later launch from
    // offering the welcome.
    model->halo().finishOnboarding();
    EXPECT_FALSE(firstRunCompleteInPreferences());
    EXPECT_EQ(menuOpenings, 0);
}

// Three launches over the same preferences. The first is put off and stored as complete, the
// second finds that and shows nothing, and the third comes after a reset and welcomes again.
TEST_F(MenuBarModelOnboarding, SetUpLaterIsFinalUntilASignOutResetsTheFirstRun) {
    buildOnboarding();
    startAt(OnboardingFlowStage::welcome());
    model->halo().finishOnboarding();
    EXPECT_FALSE(model->haloSurface());
    EXPECT_EQ(menuOpenings, 1);
    model.reset();
    buildOnboarding();
    model->flowMap().firstRunOnboarding().presentIfNeeded();
    settle();
    EXPECT_FALSE(model->flowMap().firstRunOnboarding().onboarding().stage)
        << "no onboarding at the next launch";
    model.reset();
    // Calls the reset directly in place of a sign-out, and before the build so that the launch
    // check reads the cleared state.
    FirstRunState(*defaults).reset();
    buildOnboarding();
    model->flowMap().firstRunOnboarding().presentIfNeeded();
    settle();
    EXPECT_EQ(shownStep(), OnboardingStepKind::welcome)
        << "offered again once a sign-out reset the first run";
}

}  // namespace
}  // namespace ruzovired::testing
