/*
 * Checks the onboarding from its data up to its pictures. The first tests ask HaloOnboardingView
 * for the controls and permission rows of a step and run their callbacks, which OnboardingCalls
 * records by name. Later ones build the row widgets, change steps through a box that a host
 * observes, and sample the spring curve. The last ones render a list of named scenes, sign-in
 * cards included, in the light and dark schemes and look at widths and colours.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtGui/QImage>
#include <QtWidgets/QLayout>

#include "CardRendering.h"
#include "auth/PairingCopy.h"
#include "chrome/KitFonts.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/chrome/HaloButton.h"
#include "halo/onboarding/HaloOnboardingBox.h"
#include "halo/onboarding/HaloOnboardingHost.h"
#include "halo/onboarding/HaloOnboardingPermissionRowView.h"
#include "halo/onboarding/HaloOnboardingView.h"
#include "halo/onboarding/HaloSpringCurve.h"
#include "halo/signin/HaloSymbolGlyph.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

using OnboardingTestStep = HaloOnboarding::Step;
using OnboardingTestGrant = HaloOnboardingView::PermissionRow::Grant;
using OnboardingTestPhase = SignInView::Phase;

// Records which actions ran, in order, so one comparison checks both the wiring and the sequence.
struct OnboardingCalls {
    std::vector<std::string> calls;

    // The lambdas hold a pointer to this object, so it must outlive every view or control that was
    // given the actions, and it must not be moved in between.
    HaloOnboardingView::Actions actions() {
        HaloOnboardingView::Actions actions;
        actions.signIn.onSignIn = [this] { calls.push_back("signIn"); };
        actions.signIn.onQuit = [this] { calls.push_back("quit"); };
        actions.onGetStarted = [this] { calls.push_back("getStarted"); };
        actions.onContinue = [this] { calls.push_back("continue"); };
        actions.onSetUpLater = [this] { calls.push_back("setUpLater"); };
        actions.onAllowMicrophone = [this] { calls.push_back("allowMicrophone"); };
        actions.onAllowCallAudio = [this] { calls.push_back("allowCallAudio"); };
        actions.onOpenCallAudioSettings = [this] { calls.push_back("openCallAudioSettings"); };
        actions.onAllowNotifications = [this] { calls.push_back("allowNotifications"); };
        return actions;
    }
};

HaloOnboarding onboardingAt(OnboardingTestStep step) {
    return HaloOnboarding{std::move(step)};
}

// The arguments follow the order of the rows on screen. Call audio is not a bool because it has
// three states: allow, openSettings and granted.
HaloOnboarding onboardingPermissions(bool microphone, OnboardingCallAudioRow callAudio, bool notifications) {
    return onboardingAt(
        OnboardingTestStep::permissions(OnboardingGrants{microphone, callAudio, notifications}));
}

TEST(OnboardingControls, EachStepListsItsButtonsInScreenOrderWithTheirCallbacks) {
    // Titles and calls are parallel lists: the button at one position must run the callback at the
    // same position. A granted permission drops its button, so the list shrinks from five to two
    // when all are granted. Refused call audio keeps a button but changes both its title and its
    // callback. The done step has no controls at all.
    const struct {
        const char* name;
        HaloOnboarding onboarding;
        std::vector<std::string> titles;
        std::vector<std::string> calls;
    } cases[] = {
        {"welcome",
         onboardingAt(OnboardingTestStep::welcome()),
         {"Get started", "Set up later"},
         {"getStarted", "setUpLater"}},
        {"sign-in, signed out",
         onboardingAt(OnboardingTestStep::signIn(HaloSignIn{})),
         {"Sign in with browser", "Set up later", "Quit"},
         {"signIn", "setUpLater", "quit"}},
        {"permissions, nothing granted",
         onboardingPermissions(false, OnboardingCallAudioRow::allow, false),
         {"Allow\u2026", "Allow\u2026", "Allow\u2026", "Continue", "Set up later"},
         {"allowMicrophone", "allowCallAudio", "allowNotifications", "continue", "setUpLater"}},
        {"permissions, all granted",
         onboardingPermissions(true, OnboardingCallAudioRow::granted, true),
         {"Continue", "Set up later"},
         {"continue", "setUpLater"}},
        {"permissions, call audio refused",
         onboardingPermissions(true, OnboardingCallAudioRow::openSettings, true),
         {"Open Settings", "Continue", "Set up later"},
         {"openCallAudioSettings", "continue", "setUpLater"}},
        {"done", onboardingAt(OnboardingTestStep::done("Next: Standup \u00b7 11:30")), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingCalls calls;
        std::vector<std::string> titles;
        for (const auto& control : HaloOnboardingView::controls(c.onboarding, calls.actions())) {
            // Performing each control while listing it keeps the recorded calls in the same order
            // as the titles, which matters because three of the titles are the same "Allow…".
            titles.push_back(control.title);
            control.perform();
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(calls.calls, c.calls);
    }
}

TEST(OnboardingPermissionRows, MissingPermissionsWarnExceptNotificationsAndGrantedOnesShowACheck) {
    OnboardingCalls calls;
    const auto missing = HaloOnboardingView::permissionRows(
        OnboardingGrants{false, OnboardingCallAudioRow::allow, false}, calls.actions());
    // The loop below indexes the expected table by row number, so a wrong count has to end the
    // test here.
    ASSERT_EQ(missing.size(), 3u);
    const struct {
        OnboardingTestGrant grant;
        const char* title;
        const char* symbol;
        const char* detail;
        bool warning;
        const char* label;
    } expectedMissing[] = {
        {OnboardingTestGrant::microphone, "Microphone", "mic", "Orvik can\u2019t hear you", true,
         "Allow\u2026 Microphone"},
        {OnboardingTestGrant::callAudio, "Call audio", "speaker.wave.2",
         "Orvik can\u2019t hear the other side of the call", true, "Allow\u2026 Call audio"},
        {OnboardingTestGrant::notifications, "Notifications", "bell",
         "Warns you before a meeting if something would stop the recording, like microphone access being "
         "off. "
         "Without this, Orvik still shows its card before each meeting and still records. You just won't "
         "hear "
         "about problems ahead of time.",
         false, "Allow\u2026 Notifications"},
    };
    for (std::size_t index = 0; index < missing.size(); ++index) {
        SCOPED_TRACE(expectedMissing[index].title);
        const auto& row = missing[index];
        EXPECT_EQ(row.grant, expectedMissing[index].grant);
        EXPECT_EQ(row.title, expectedMissing[index].title);
        EXPECT_EQ(row.tileSymbol(), expectedMissing[index].symbol);
        EXPECT_EQ(row.detail, expectedMissing[index].detail);
        EXPECT_EQ(row.detailIsWarning, expectedMissing[index].warning);
        // Stops before the dereference below if a missing permission came without a button.
        ASSERT_TRUE(row.control);
        EXPECT_EQ(row.control->kind, HaloButton::Kind::quiet);
        EXPECT_EQ(row.accessibilityLabel(), expectedMissing[index].label);
    }
    // With everything granted the rows have no control, the label becomes the title plus
    // "granted", and the symbol turns into its filled form, such as "mic" to "mic.fill".
    const auto granted = HaloOnboardingView::permissionRows(
        OnboardingGrants{true, OnboardingCallAudioRow::granted, true}, calls.actions());
    const std::vector<std::string> labels = {"Microphone granted", "Call audio granted",
                                             "Notifications granted"};
    const std::vector<std::string> symbols = {"mic.fill", "speaker.wave.2.fill", "bell.fill"};
    for (std::size_t index = 0; index < granted.size(); ++index) {
        EXPECT_FALSE(granted[index].control);
        EXPECT_FALSE(granted[index].detailIsWarning);
        EXPECT_EQ(granted[index].accessibilityLabel(), labels[index]);
        EXPECT_EQ(granted[index].tileSymbol(), symbols[index]);
    }
    EXPECT_EQ(granted[2].detail, missing[2].detail) << "the notification sentence stays once granted";
}

TEST(OnboardingPermissionRows, TheFirstRowHasNoDividerAndWarningsAreSemiboldInTheWarningInk) {
    OnboardingCalls calls;
    const auto rows = HaloOnboardingView::permissionRows(
        OnboardingGrants{false, OnboardingCallAudioRow::allow, false}, calls.actions());
    // One entry for each row from the top. The first has no divider and a top inset of 2, the
    // others a divider and 9. The third row is the notifications one, which does not warn and so
    // gets neither the semibold weight nor the warning ink.
    const struct {
        bool divider;
        int top;
        bool semibold;
        AdaptiveColor colour;
    } expected[] = {
        {false, 2, true, LibraryPalette::statusWarnInk()},
        {true, 9, true, LibraryPalette::statusWarnInk()},
        {true, 9, false, LibraryPalette::contentMuted()},
    };
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(rows[index].title);
        // The second argument tells the view that it is the first row; the row data itself does
        // not carry its position.
        HaloOnboardingPermissionRowView view(rows[index], index == 0);
        EXPECT_EQ(view.hasDivider(), expected[index].divider);
        EXPECT_EQ(view.topInset(), expected[index].top);
        // Both sides are bools, so the third row only has to be something other than semibold.
        EXPECT_EQ(view.detail().style().font.weight() == QFont::DemiBold, expected[index].semibold);
        EXPECT_EQ(view.detail().style().colour, expected[index].colour);
        ASSERT_NE(view.button(), nullptr);
        EXPECT_EQ(view.button()->accessibleName().toStdString(), rows[index].accessibilityLabel());
    }
    const auto granted = HaloOnboardingView::permissionRows(
        OnboardingGrants{true, OnboardingCallAudioRow::granted, true}, calls.actions());
    // A granted row swaps its button for a check mark, and the label that the button would have
    // carried moves to the mark.
    HaloOnboardingPermissionRowView view(granted[0], true);
    ASSERT_NE(view.checkMark(), nullptr);
    EXPECT_EQ(view.checkMark()->accessibleName(), QString("Microphone granted"));
    EXPECT_EQ(view.button(), nullptr);
}

TEST(OnboardingPermissionRows, TheRowButtonsAreDrawnAtTheSmallControlSize) {
    OnboardingCalls calls;
    // Between them the two cases cover both button titles, "Allow…" and "Open Settings". In the
    // second case the granted rows have no control and are skipped.
    const struct {
        const char* name;
        OnboardingGrants grants;
    } cases[] = {
        {"every permission missing", {false, OnboardingCallAudioRow::allow, false}},
        {"call audio refused", {true, OnboardingCallAudioRow::openSettings, true}},
    };
    for (const auto& c : cases) {
        for (const auto& row : HaloOnboardingView::permissionRows(c.grants, calls.actions())) {
            if (!row.control)
                continue;
            SCOPED_TRACE(std::string(c.name) + ": " + row.title);
            HaloOnboardingPermissionRowView view(row, false);
            view.resize(392, view.sizeHint().height());
            // The view is never shown, so its layout has to be run by hand before the button has
            // its real size.
            view.layout()->activate();
            HaloButton* button = view.button();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->controlSize(), HaloButton::ControlSize::small);
            const QString title = QString::fromStdString(row.control->title);
            const QSizeF compact =
                HaloButton::fallbackStyle(row.control->kind, HaloButton::ControlSize::small).sizeFor(title);
            // The style gives a fractional size while widgets have whole pixels. toAlignedRect
            // rounds outwards, so a size of 60.2 by 20.5 would become 61 by 21, and the text is
            // not cut.
            EXPECT_EQ(button->size(), QRectF(QPointF(), compact).toAlignedRect().size());
            // A button with the same title and kind at the default size. Comparing with it shows
            // that the small size really is smaller in both directions, not merely equal to its
            // own style.
            const HaloButton regular(title, row.control->kind, nullptr);
            EXPECT_LT(button->height(), regular.sizeHint().height());
            EXPECT_LT(button->width(), regular.sizeHint().width());
        }
    }
}

// The choice rests on whether a next line is present, not on whether it has text: std::nullopt
// gives the bare words, while an empty string still brings the dot and its trailing space.
TEST(OnboardingDone, TheLabelJoinsTheNextLineWithAMiddleDot) {
    EXPECT_EQ(HaloOnboardingView::doneLine(std::nullopt), "Ready to record");
    EXPECT_EQ(HaloOnboardingView::doneLine("Next: Standup \u00b7 11:30"),
              "Ready to record \u00b7 Next: Standup \u00b7 11:30");
    EXPECT_EQ(HaloOnboardingView::doneLine(""), "Ready to record \u00b7 ")
        << "an empty next line is still a line";
}

TEST(OnboardingSpring, TheSpringStartsAtRestOvershootsALittleAndSettlesOnOne) {
    // The two ends are compared exactly, so an animation starts at its old value and lands on its
    // new one without a jump.
    EXPECT_EQ(HaloSpringCurve::progress(0), 0);
    EXPECT_EQ(HaloSpringCurve::progress(1), 1);
    double peak = 0;
    // Samples the 99 inner points from 0.01 to 0.99. The ends are left out, so a peak above 1 can
    // only come from the curve between them.
    for (int step = 1; step < 100; ++step)
        peak = std::max(peak, HaloSpringCurve::progress(step / 100.0));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.02) << "a damping of 0.88 barely overshoots";
    // By nine tenths of the time the curve must be within 0.005 of its goal, so ending it at 1 is
    // not visible as a step.
    EXPECT_NEAR(HaloSpringCurve::progress(0.9), 1.0, 0.005);
    EXPECT_GT(HaloSpringCurve::durationMs(), 300);
    EXPECT_LT(HaloSpringCurve::durationMs(), 700);
}

TEST(OnboardingHost, AStepChangeInTheBoxRedrawsTheSameViewAndAnimatesOnlyWhenAsked) {
    auto box = std::make_shared<HaloOnboardingBox>(onboardingAt(OnboardingTestStep::welcome()));
    HaloOnboardingHost host;
    OnboardingCalls calls;
    // Observing draws the step already in the box at once, without waiting for a change.
    host.observe(box, calls.actions());
    // The address is kept to show that later steps reuse this view. Code holding a reference to
    // the view stays valid across step changes.
    HaloOnboardingView* view = &host.view();
    EXPECT_EQ(view->onboarding(), onboardingAt(OnboardingTestStep::welcome()));
    EXPECT_EQ(host.sizeHint().width(), 392);
    // The second argument asks for an animation. With false the new step is in place when the call
    // returns.
    box->setOnboarding(onboardingAt(OnboardingTestStep::done(std::nullopt)), false);
    EXPECT_EQ(&host.view(), view);
    EXPECT_EQ(view->onboarding().step.kind(), OnboardingTestStep::Kind::done);
    EXPECT_FALSE(host.isAnimating());
    EXPECT_LT(host.sizeHint().width(), 392) << "the done pill is as wide as its content";
    box->setOnboarding(onboardingPermissions(false, OnboardingCallAudioRow::allow, false), true);
    EXPECT_TRUE(host.isAnimating());
    // The size hint gives the final width as soon as the change starts, even while the animation
    // is still running.
    EXPECT_EQ(host.sizeHint().width(), 392);
    // The click has to reach the actions handed over in observe, two steps earlier; a step change
    // must not lose them.
    view->permissionButtons().button("Continue")->click();
    EXPECT_EQ(calls.calls, std::vector<std::string>{"continue"});
}

TEST(OnboardingHost, TheDonePillShowsTheNextLineOnlyWhenThereIsOne) {
    HaloOnboardingView view;
    view.setValue(onboardingAt(OnboardingTestStep::done("Next: Standup \u00b7 11:30")), {});
    EXPECT_EQ(view.doneNextText(), QString::fromUtf8("Next: Standup \u00b7 11:30"));
    EXPECT_EQ(view.stepView()->accessibleName(),
              QString::fromUtf8("Ready to record \u00b7 Next: Standup \u00b7 11:30"));
    // The width with a next line is kept for comparison: the same view has to shrink again once
    // the line is gone, not just blank its text.
    const int withLine = view.sizeHint().width();
    view.setValue(onboardingAt(OnboardingTestStep::done(std::nullopt)), {});
    EXPECT_TRUE(view.doneNextText().isEmpty());
    EXPECT_EQ(view.stepView()->accessibleName(), QString("Ready to record"));
    EXPECT_LT(view.sizeHint().width(), withLine);
}

// The scenes of the sign-in card and of the onboarding, as a reviewer looks at them.
struct OnboardingScene {
    std::string name;
    // Builds a new widget on each call. The rendering tests call it to measure the width and also
    // hand it to the renderer, so it must not depend on anything used up by an earlier call.
    std::function<std::unique_ptr<QWidget>()> make;
};

// Both roles and both values of the last flag appear, so the picker's picture covers each of them.
std::vector<RuzoviredOrg> onboardingSceneOrgs() {
    return {{"org-a", "Brenvale Studio", "owner", true},
            {"org-b", "Acme & Sons", "member", true},
            {"org-c", "Northwind Labs", "member", false}};
}

// Only the phase is required, and each scene names just the parts it needs. The last field of the
// sign-in value is left empty in all of them.
HaloSignIn onboardingSceneSignIn(OnboardingTestPhase phase,
                                 std::optional<std::string> workspace = std::nullopt,
                                 std::optional<std::string> error = std::nullopt, bool startOver = false,
                                 std::optional<std::string> email = std::nullopt) {
    return {std::move(phase), std::move(workspace), std::move(error),
            startOver,        std::move(email),     std::nullopt};
}

std::vector<OnboardingScene> onboardingScenes() {
    std::vector<OnboardingScene> scenes;
    // The value is copied into the factory because the factory runs after this function has
    // returned. Only the outer lambda may capture by reference. The views get no actions since
    // they are drawn and not clicked.
    const auto signIn = [&](std::string name, HaloSignIn value) {
        scenes.push_back({"halo-signin-" + name, [value] {
                              auto view = std::make_unique<HaloSignInView>();
                              view->setValue(value, {}, std::nullopt);
                              return std::unique_ptr<QWidget>(std::move(view));
                          }});
    };
    signIn("waiting", onboardingSceneSignIn(OnboardingTestPhase::waitingForBrowser()));
    signIn("registering", onboardingSceneSignIn(OnboardingTestPhase::registering(), "Brenvale Studio"));
    signIn("pick", onboardingSceneSignIn(OnboardingTestPhase::pickOrg(onboardingSceneOrgs())));
    signIn("paired", onboardingSceneSignIn(OnboardingTestPhase::paired("device-1"), "Brenvale Studio",
                                           std::nullopt, false, "ada@brenvale.ai"));
    // The signed-out scenes differ in their message and, in the last one, in the start-over flag.
    // Where a message comes from PairingCopy, the picture follows any change to the wording.
    signIn("timeout", onboardingSceneSignIn(OnboardingTestPhase::signedOut(), std::nullopt,
                                            std::string(PairingCopy::attemptExpiredMessage)));
    signIn("network",
           onboardingSceneSignIn(OnboardingTestPhase::signedOut(), std::nullopt,
                                 "Could not reach Orvik to list your workspaces. Check your connection."));
    signIn("startover", onboardingSceneSignIn(OnboardingTestPhase::signedOut(), std::nullopt,
                                              std::string(PairingCopy::notPairedMessage), true));
    // The same pattern for whole onboarding steps. Its prefix keeps scene names apart, as
    // "waiting" and "paired" exist in both groups.
    const auto onboarding = [&](std::string name, HaloOnboarding value) {
        scenes.push_back({"halo-onboarding-" + name, [value] {
                              auto view = std::make_unique<HaloOnboardingView>();
                              view->setValue(value, {});
                              return std::unique_ptr<QWidget>(std::move(view));
                          }});
    };
    onboarding("welcome", onboardingAt(OnboardingTestStep::welcome()));
    onboarding(
        "signin",
        onboardingAt(OnboardingTestStep::signIn(onboardingSceneSignIn(OnboardingTestPhase::signedOut()))));
    onboarding("waiting", onboardingAt(OnboardingTestStep::signIn(
                              onboardingSceneSignIn(OnboardingTestPhase::waitingForBrowser()))));
    onboarding("paired", onboardingAt(OnboardingTestStep::signIn(
                             onboardingSceneSignIn(OnboardingTestPhase::paired("device-1"), "Brenvale Studio",
                                                   std::nullopt, false, "ada@brenvale.ai"))));
    // Four permission scenes cover nothing granted, a mix, everything granted and call audio
    // refused, so each form of a row is drawn at least once.
    onboarding("permissions-none", onboardingPermissions(false, OnboardingCallAudioRow::allow, false));
    onboarding("permissions-some", onboardingPermissions(true, OnboardingCallAudioRow::allow, false));
    onboarding("permissions-all", onboardingPermissions(true, OnboardingCallAudioRow::granted, true));
    onboarding("permissions-callaudio-denied",
               onboardingPermissions(true, OnboardingCallAudioRow::openSettings, true));
    onboarding("done", onboardingAt(OnboardingTestStep::done("Next: Design review \u00b7 11:30")));
    onboarding("done-nomeeting", onboardingAt(OnboardingTestStep::done(std::nullopt)));
    return scenes;
}

// Whether some pixel of the picture is drawn in about that colour.
bool onboardingPictureHolds(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); y += 1) {
        for (int x = 0; x < image.width(); x += 1) {
            const QColor pixel = image.pixelColor(x, y);
            // The pixel must be nearly opaque and each channel may differ by at most 23, so a red
            // of 100 accepts 77 to 123. Smoothed edges of text blend with the background and
            // seldom match the ink exactly.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 && std::abs(pixel.blue() - colour.blue()) < 24)
                return true;
        }
    }
    return false;
}

TEST(OnboardingScenes, EverySignInStateAndOnboardingStepRendersInBothSchemes) {
    for (const auto& scene : onboardingScenes()) {
        SCOPED_TRACE(scene.name);
        // The width comes from a view made just for measuring, so each scene is rendered at the
        // size it asks for.
        const int width = scene.make()->sizeHint().width();
        const auto light = testing::renderCard(scene.name, scene.make, width, ColorScheme::light);
        const auto dark = testing::renderCard(scene.name, scene.make, width, ColorScheme::dark);
        ASSERT_FALSE(light.image.isNull());
        ASSERT_FALSE(dark.image.isNull());
        // Equal pictures would mean that the colour scheme never reached the view.
        EXPECT_NE(light.image, dark.image);
        // The expected width is read from the scene's name: the paired and done scenes are as wide
        // as their content, the rest fill 392. A new scene with "done" or "paired" in its name is
        // therefore expected to be narrow.
        const bool wide =
            scene.name.find("paired") == std::string::npos && scene.name.find("done") == std::string::npos;
        if (wide)
            EXPECT_EQ(width, 392);
        else
            EXPECT_LT(width, 392);
    }
}

TEST(OnboardingScenes, WarningsAndChecksAreDrawnInTheirInks) {
    // With nothing granted the picture must hold the warning ink, and with everything granted the
    // ink of the checks. Two separate states are used so that each ink is looked for where its
    // rows appear.
    const struct {
        const char* name;
        HaloOnboarding onboarding;
        AdaptiveColor ink;
    } cases[] = {
        {"onboarding-ink-warning", onboardingPermissions(false, OnboardingCallAudioRow::allow, false),
         LibraryPalette::statusWarnInk()},
        {"onboarding-ink-granted", onboardingPermissions(true, OnboardingCallAudioRow::granted, true),
         LibraryPalette::statusOkInk()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto make = [onboarding = c.onboarding] {
            auto view = std::make_unique<HaloOnboardingView>();
            view->setValue(onboarding, {});
            return std::unique_ptr<QWidget>(std::move(view));
        };
        // The ink is resolved for the scheme being drawn, so each picture is searched for its own
        // shade of the colour.
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            const auto render = testing::renderCard(c.name, make, 392, scheme);
            EXPECT_TRUE(onboardingPictureHolds(render.image, c.ink.resolved(scheme)));
        }
    }
}

}  // namespace
}  // namespace ruzovired
