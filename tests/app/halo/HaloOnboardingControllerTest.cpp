/*
 * Runs the controller with the real sign-in and onboarding cards and checks what survives a change
 * of step and where button presses end up. Surfaces go in through the fixture's model, the
 * controller turns them into cards, and a click on a card comes back as a string in the model's
 * calls. Loops make a new controller for each case but share one fixture, so calls are cleared
 * before a case starts and the surface is withdrawn when it ends. The sign-in link cases also pass
 * text through the application's clipboard.
 */
#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>

#include "app/halo/HaloControllerFixture.h"
#include "halo/cards/HaloCardViewFactory.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/onboarding/HaloOnboardingHost.h"
#include "halo/onboarding/HaloOnboardingPermissionRowView.h"
#include "halo/signin/HaloSignInView.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"

namespace ruzovired::testing {
namespace {

using OnboardingControllerStep = HaloOnboarding::Step;

// The controller over the application's real cards.
class HaloOnboardingController : public ::testing::Test {
  protected:
    std::unique_ptr<HaloController> start() { return fixture.startWithRealCards(); }
    void show(const HaloSurface& surface) { fixture.model.publish(surface); }
    // A controller of its own showing the surface, with no model call recorded yet.
    std::unique_ptr<HaloController> startShowing(const HaloSurface& surface) {
        // Cleared before the controller starts, so a call made while starting or showing the
        // surface would still be caught by the test's comparison.
        fixture.model.calls.clear();
        auto controller = start();
        show(surface);
        return controller;
    }
    HaloOnboardingHost* host(const HaloController& controller) const {
        // Null when no card is shown or the card is of another type, which lets tests assert on
        // the kind of card.
        return dynamic_cast<HaloOnboardingHost*>(controller.shownCard());
    }

    HaloControllerFixture fixture;
};

TEST_F(HaloOnboardingController, AStepChangeWhileTheCardShowsKeepsTheCardAndItsBoxAndRefits) {
    const struct {
        const char* name;
        bool reduceMotion;
        bool animates;
    } cases[] = {{"with motion", false, true}, {"reducing motion", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before start(), so the controller made for this case works under the setting from
        // the beginning.
        fixture.reduceMotion = c.reduceMotion;
        auto controller = start();
        show(HaloSurface(HaloOnboarding{OnboardingControllerStep::welcome()}));
        HaloOnboardingHost* shown = host(*controller);
        ASSERT_NE(shown, nullptr);
        HaloOnboardingBox* box = controller->onboardingBox();
        // Taken after the first card is up; an equal count later shows that the step change built
        // no further root.
        const int roots = controller->rootsCreated();
        show(HaloSurface(HaloOnboarding{OnboardingControllerStep::done(std::nullopt)}));
        EXPECT_EQ(host(*controller), shown);
        EXPECT_EQ(controller->onboardingBox(), box);
        EXPECT_EQ(controller->rootsCreated(), roots);
        // The same host now holds the new step, so the card was updated in place and not just left
        // alone.
        EXPECT_EQ(shown->view().onboarding().step.kind(), OnboardingControllerStep::Kind::done);
        EXPECT_EQ(shown->isAnimating(), c.animates);
        ASSERT_TRUE(controller->lastFrame());
        EXPECT_EQ(controller->lastFrame()->width(), shown->sizeHint().width())
            << "the panel refits to the pill";
        EXPECT_EQ(controller->lastFrameAnimated(), c.animates);
        fixture.model.publish(std::nullopt);
    }
}

TEST_F(HaloOnboardingController, AfterAReceiptTheOnboardingCardIsMadeWithANewBox) {
    auto controller = start();
    show(HaloSurface(HaloOnboarding{OnboardingControllerStep::welcome()}));
    HaloOnboardingBox* first = controller->onboardingBox();
    // The receipt takes the onboarding card's place while the onboarding surface stays published,
    // so firing the timer brings that card back without another publish.
    controller->beginSentRow(false);
    ASSERT_TRUE(controller->isSentShown());
    fixture.sentTimer->fire();
    ASSERT_NE(host(*controller), nullptr);
    EXPECT_NE(controller->onboardingBox(), first);
    // The new card and the controller must agree on the box, or the two would work on different
    // state.
    EXPECT_EQ(host(*controller)->box(), controller->onboardingBox());
}

// Presses one button of the card on show by its title.
void pressOnboardingButton(QWidget& card, const QString& title, int index = 0) {
    int seen = 0;
    // findChildren also returns hidden buttons, so visibility relative to the card is checked as
    // well. The index counts matches in the order found: for index 1 among three "Allow…" buttons,
    // the first match raises seen to 1 and the second is clicked.
    for (auto* button : card.findChildren<QAbstractButton*>()) {
        if (button->text() == title && button->isVisibleTo(&card) && seen++ == index) {
            button->click();
            // Stops at once, because the click may change the card whose buttons were listed
            // before it.
            return;
        }
    }
    // Reached when no button fits or the index is too high; the test fails here by title and does
    // not pass silently.
    ADD_FAILURE() << "no button " << title.toStdString();
}

TEST_F(HaloOnboardingController, EveryButtonReachesItsModelAction) {
    // A case that needs more than a default sign-in gets it here: the waiting phase with its
    // start-over button, and an organisation to pick, whose id must come back in the call while
    // its name is the button's title.
    HaloSignIn waiting;
    waiting.phase = SignInView::Phase::waitingForBrowser();
    waiting.showsStartOver = true;
    HaloSignIn picking;
    picking.phase = SignInView::Phase::pickOrg({RuzoviredOrg{"org-a", "A", "member", true}});
    // The index matters where titles repeat: the permissions step has three "Allow…" buttons, and
    // 0, 1 and 2 must reach the microphone, system audio and notifications in that order. "Sign in
    // with browser" appears on two surfaces and must lead to a different call on each.
    const struct {
        const char* name;
        HaloSurface surface;
        QString title;
        int index;
        const char* call;
    } cases[] = {
        {"stand-alone sign in", HaloSurface(HaloSignIn{}), "Sign in with browser", 0, "beginSignIn"},
        {"stand-alone quit", HaloSurface(HaloSignIn{}), "Quit", 0, "terminate"},
        {"sign in again", HaloSurface(waiting), "Sign in again", 0, "reopenSignIn"},
        {"cancel", HaloSurface(waiting), "Cancel", 0, "cancelSignIn"},
        {"start over", HaloSurface(waiting), "Start over", 0, "confirmSignOut"},
        {"a workspace", HaloSurface(picking), "A", 0, "selectOrg org-a"},
        {"get started", HaloSurface(HaloOnboarding{OnboardingControllerStep::welcome()}), "Get started", 0,
         "onboardingGetStarted"},
        {"set up later", HaloSurface(HaloOnboarding{OnboardingControllerStep::welcome()}), "Set up later", 0,
         "finishOnboarding"},
        {"the onboarding's sign in",
         HaloSurface(HaloOnboarding{OnboardingControllerStep::signIn(HaloSignIn{})}), "Sign in with browser",
         0, "beginSignInFromOnboarding"},
        {"the onboarding's quit", HaloSurface(HaloOnboarding{OnboardingControllerStep::signIn(HaloSignIn{})}),
         "Quit", 0, "terminate"},
        {"allow the microphone", HaloSurface(HaloOnboarding{OnboardingControllerStep::permissions({})}),
         "Allow\u2026", 0, "grantMicrophone"},
        {"allow call audio", HaloSurface(HaloOnboarding{OnboardingControllerStep::permissions({})}),
         "Allow\u2026", 1, "grantSystemAudio"},
        {"allow notifications", HaloSurface(HaloOnboarding{OnboardingControllerStep::permissions({})}),
         "Allow\u2026", 2, "grantNotifications"},
        {"open the sound settings",
         HaloSurface(HaloOnboarding{
             OnboardingControllerStep::permissions({true, OnboardingCallAudioRow::openSettings, true})}),
         "Open Settings", 0, "openPermissionSettingsFromHalo"},
        {"continue", HaloSurface(HaloOnboarding{OnboardingControllerStep::permissions({})}), "Continue", 0,
         "onboardingContinue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto controller = startShowing(c.surface);
        ASSERT_NE(controller->shownCard(), nullptr);
        pressOnboardingButton(*controller->shownCard(), c.title, c.index);
        // Compares the whole list, so an extra or repeated call fails as much as a wrong one.
        EXPECT_EQ(fixture.model.calls, std::vector<std::string>{c.call});
        fixture.model.publish(std::nullopt);
    }
}

// Whether or not the opener told that no browser opened, the waiting card is never a dead end.
TEST_F(HaloOnboardingController, WithoutABrowserTheLinkLeavesAndTheBrowsersLinkReturnsThroughTheClipboard) {
    HaloSignIn maybeNoBrowser;
    maybeNoBrowser.phase = SignInView::Phase::waitingForBrowser();
    maybeNoBrowser.signInLink = "https://a.example/authorize?state=s";
    // Copied after the link is set, so both variants carry the same link and differ in
    // browserDidNotOpen alone.
    HaloSignIn noBrowser = maybeNoBrowser;
    noBrowser.browserDidNotOpen = true;
    const struct {
        const char* name;
        HaloSurface surface;
    } cases[] = {
        {"the stand-alone card", HaloSurface(noBrowser)},
        {"the onboarding's step", HaloSurface(HaloOnboarding{OnboardingControllerStep::signIn(noBrowser)})},
        {"the stand-alone card, the opener unaware", HaloSurface(maybeNoBrowser)},
        {"the onboarding's step, the opener unaware",
         HaloSurface(HaloOnboarding{OnboardingControllerStep::signIn(maybeNoBrowser)})},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto controller = startShowing(c.surface);
        ASSERT_NE(controller->shownCard(), nullptr);
        // Puts other text on the clipboard first, so finding the link there afterwards proves that
        // the button wrote it.
        clipboard->setText("what the user copied before");
        pressOnboardingButton(*controller->shownCard(), "Copy sign-in link");
        EXPECT_EQ(clipboard->text(), QString("https://a.example/authorize?state=s"));
        EXPECT_TRUE(fixture.model.calls.empty()) << "copying leaves the attempt alone";

        // The space in front and the line break at the end are deliberate: the expected call has
        // two spaces after finishSignIn, one from the record and one from the pasted text, so
        // trimming on the way to the model would fail.
        clipboard->setText(" orvik://auth-callback?code=c&state=s\n");
        pressOnboardingButton(*controller->shownCard(), "Paste orvik:// link");
        EXPECT_EQ(fixture.model.calls,
                  std::vector<std::string>{"finishSignIn  orvik://auth-callback?code=c&state=s\n"})
            << "the model gets the text as pasted";
        fixture.model.publish(std::nullopt);
    }
}

}  // namespace
}  // namespace ruzovired::testing
