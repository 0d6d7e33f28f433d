/*
 * Builds the snapshot surfaces of the sign-in card and of the first-run onboarding card. Small
 * helpers make one sign-in or onboarding state each, the two fixture lists name and describe those
 * states, and the surface functions turn an entry into a name, a view builder, a width,
 * descriptive lines and a list of control titles. Onboarding reuses the sign-in helpers for its
 * sign-in steps, so a change to the waiting or paired state shows in both families. Builders own
 * copies of their state, because the fixture lists are gone once the surface vectors are returned.
 */
#include "halo/scenes/HaloSignInScenes.h"

#include <string>
#include <utility>

#include <QtWidgets/QWidget>

#include "auth/PairingCopy.h"
#include "halo/onboarding/HaloOnboardingView.h"
#include "halo/scenes/HaloCardScenes.h"
#include "halo/signin/HaloSignInView.h"

namespace ruzovired::HaloSignInScenes {

namespace {

// Used by the onboarding scenes too, so both families are laid out at the same width.
constexpr double signInSceneWidth = 520;
constexpr const char* signInSceneDeviceId = "5f0c2a7e-93b1-4d6e-a8f2-0c4b7d91e356";
constexpr const char* signInSceneWorkspaceA = "Orvik Field Sales";
constexpr const char* signInSceneWorkspaceB = "Orvik Partner Desk";
constexpr const char* signInSceneWorkspaceC = "Berg Logistics";

// One catalogue entry: the name is only the suffix that signInSceneSurface completes, so "waiting"
// becomes "halo-signin-waiting", and the note ends up as the last descriptive line.
struct SignInSceneFixture {
    std::string name;
    HaloSignIn signIn;
    std::string note;
};

// The onboarding counterpart, whose suffix follows "halo-onboarding-". A suffix such as "paired"
// can therefore appear in both lists without a clash.
struct OnboardingSceneFixture {
    std::string name;
    HaloOnboarding onboarding;
    std::string note;
};

// Leaves every field but the phase at its default; the other sign-in helpers start here and add
// what their state needs.
HaloSignIn signInScenePhase(SignInView::Phase phase) {
    HaloSignIn signIn;
    signIn.phase = std::move(phase);
    return signIn;
}

// Copies the error text into the state, so the view passed in need not outlive the call.
// Start-over is off unless asked for, and only the "startover" scene asks for it.
HaloSignIn signInSceneSignedOut(std::string_view error, bool startOver = false) {
    HaloSignIn signIn = signInScenePhase(SignInView::Phase::signedOut());
    signIn.lastError = std::string(error);
    signIn.showsStartOver = startOver;
    return signIn;
}

// The common base of the plain waiting scene, the two waiting scenes with an error, and the
// onboarding waiting step. All of them therefore carry the same sign-in link.
HaloSignIn signInSceneWaiting() {
    HaloSignIn signIn = signInScenePhase(SignInView::Phase::waitingForBrowser());
    signIn.signInLink = "https://auth.orvik.example/auth/v1/authorize?state=snapshot";
    return signIn;
}

// Sets both the message and the flag: signInSceneLinkRefused also has an error while waiting, so
// the flag is what tells the two states apart beyond their text.
HaloSignIn signInSceneNoBrowser() {
    HaloSignIn signIn = signInSceneWaiting();
    signIn.lastError = std::string(PairingCopy::browserDidNotOpen);
    signIn.browserDidNotOpen = true;
    return signIn;
}

// Keeps the waiting phase and its link, since a refused link does not end the attempt; only the
// error is added.
HaloSignIn signInSceneLinkRefused() {
    HaloSignIn signIn = signInSceneWaiting();
    signIn.lastError = std::string(PairingCopy::linkRefused);
    return signIn;
}

// The e-mail address comes from the sample identity the card scenes share, so the signed-in person
// is the same across the panel's scenes.
HaloSignIn signInScenePaired() {
    HaloSignIn signIn = signInScenePhase(SignInView::Phase::paired(signInSceneDeviceId));
    signIn.workspaceName = signInSceneWorkspaceA;
    signIn.email = HaloCardScenes::sampleIdentity().email;
    return signIn;
}

// The list order is the order of the finished surfaces. Each state is given together with its
// note, and nothing checks one against the other, so change both at once.
std::vector<SignInSceneFixture> signInSceneFixtures() {
    HaloSignIn registering = signInScenePhase(SignInView::Phase::registering());
    registering.workspaceName = signInSceneWorkspaceA;
    // Two workspaces have the final flag on and the third has it off, which gives the picker both
    // enabled rows and the disabled one its note describes. That note takes the name from
    // signInSceneWorkspaceC, so a rename there carries through.
    const std::vector<RuzoviredOrg> orgs{
        {"11111111-1111-1111-1111-111111111111", signInSceneWorkspaceA, "owner", true},
        {"22222222-2222-2222-2222-222222222222", signInSceneWorkspaceB, "member", true},
        {"33333333-3333-3333-3333-333333333333", signInSceneWorkspaceC, "member", false}};
    return {
        {"waiting", signInSceneWaiting(),
         "phase: waitingForBrowser, the sign-in link to copy in case no browser showed it"},
        {"nobrowser", signInSceneNoBrowser(),
         "phase: waitingForBrowser + lastError, no browser opened: the link to copy, the browser's link to "
         "paste"},
        {"linkrefused", signInSceneLinkRefused(),
         "phase: waitingForBrowser + lastError, a link that was not this sign-in's refused: still waiting"},
        {"registering", registering, "phase: registering, the auto-selected workspace named"},
        {"pick", signInScenePhase(SignInView::Phase::pickOrg(orgs)),
         std::string("phase: pickOrg, ") + signInSceneWorkspaceC +
             " DISABLED (recording off), recordingOffNote once"},
        {"paired", signInScenePaired(),
         "phase: paired, a single row for HaloSignInView.pairedSeconds, then the slot clears"},
        {"timeout", signInSceneSignedOut(PairingCopy::attemptExpiredMessage),
         "phase: signedOut + lastError (the attempt expired)"},
        {"network",
         signInSceneSignedOut("Could not reach Orvik to list your workspaces. Check your connection."),
         "phase: signedOut + lastError (the workspace lookup could not reach Orvik)"},
        {"startover", signInSceneSignedOut(PairingCopy::notPairedMessage, true),
         "phase: signedOut + lastError + showsStartOver (residual credentials)"},
    };
}

// Does for onboarding what signInScenePhase does for sign-in: sets the step and leaves the rest at
// its defaults.
HaloOnboarding onboardingSceneStep(HaloOnboarding::Step step) {
    HaloOnboarding onboarding;
    onboarding.step = std::move(step);
    return onboarding;
}

// The two booleans sit on either side of the call-audio state, which is not a boolean because it
// has a third case: it can be allowed, already granted, or refused and left to the settings.
HaloOnboarding onboardingScenePermissions(bool microphone, OnboardingCallAudioRow callAudio,
                                          bool notifications) {
    return onboardingSceneStep(
        HaloOnboarding::Step::permissions(OnboardingGrants{microphone, callAudio, notifications}));
}

// Follows the flow from welcome through sign-in and permissions to done, with variants of a step
// side by side. The "done" text is put together from the shared sample title, so it follows that
// title if it changes, while the time in it is fixed text. "done-nomeeting" passes std::nullopt
// for the same step.
std::vector<OnboardingSceneFixture> onboardingSceneFixtures() {
    using Step = HaloOnboarding::Step;
    return {
        {"welcome", onboardingSceneStep(Step::welcome()), "step: welcome"},
        {"signin", onboardingSceneStep(Step::signIn(signInScenePhase(SignInView::Phase::signedOut()))),
         "step: signIn, phase signedOut, 1 of 2"},
        {"waiting", onboardingSceneStep(Step::signIn(signInSceneWaiting())),
         "step: signIn, phase waitingForBrowser, 1 of 2"},
        {"paired", onboardingSceneStep(Step::signIn(signInScenePaired())),
         "step: signIn, paired row for HaloSignInView.pairedSeconds, then permissions"},
        {"permissions-none", onboardingScenePermissions(false, OnboardingCallAudioRow::allow, false),
         "step: permissions, nothing granted"},
        {"permissions-some", onboardingScenePermissions(true, OnboardingCallAudioRow::allow, false),
         "step: permissions, microphone granted, call audio and notifications missing"},
        {"permissions-all", onboardingScenePermissions(true, OnboardingCallAudioRow::granted, true),
         "step: permissions, all three granted"},
        {"permissions-callaudio-denied",
         onboardingScenePermissions(true, OnboardingCallAudioRow::openSettings, true),
         "step: permissions, call audio refused: Open Settings (portal refusal)"},
        {"done",
         onboardingSceneStep(
             Step::done("Next: " + std::string(HaloCardScenes::sampleTitle) + " \u00b7 11:30")),
         "step: done, 4 s (HaloSentDwell), then the Halo menu opens"},
        {"done-nomeeting", onboardingSceneStep(Step::done(std::nullopt)), "step: done with no meeting ahead"},
    };
}

// Both surface functions ask this to decide whether the quit shortcut is listed; a paired state
// leaves it out.
bool signInSceneIsPaired(const HaloSignIn& signIn) {
    return signIn.phase.kind() == SignInView::Phase::Kind::paired;
}

// Keeps the controls in the order given and adds the quit shortcut last, as it is not among the
// controls passed in. An empty control list without the shortcut gives an empty result.
std::vector<std::string> signInSceneTitles(const std::vector<HaloSignInView::Control>& controls,
                                           bool quitShortcut) {
    std::vector<std::string> titles;
    for (const auto& control : controls) {
        titles.push_back(control.title);
    }
    if (quitShortcut) {
        titles.emplace_back(HaloSignInView::quitShortcutText);
    }
    return titles;
}

// The titles come from HaloSignInView::controls with the same state and the same empty arguments
// that the builder gives to setValue, so keep the two calls in step or the list will describe
// another card than the one drawn.
Snapshot::Surface signInSceneSurface(const SignInSceneFixture& fixture) {
    // Copied because the builder may run after the fixture is destroyed; capturing the reference
    // would leave it dangling.
    const HaloSignIn signIn = fixture.signIn;
    return Snapshot::Surface{
        "halo-signin-" + fixture.name,
        [signIn] {
            auto view = std::make_unique<HaloSignInView>();
            view->setValue(signIn, {}, std::nullopt);
            return HaloCardScenes::frame(std::move(view));
        },
        signInSceneWidth,
        {"surface kind: floating panel (HaloPanel), not the tray menu", fixture.note},
        signInSceneTitles(HaloSignInView::controls(signIn, {}, std::nullopt), !signInSceneIsPaired(signIn))};
}

// Works like signInSceneSurface, but the quit shortcut is listed only while a sign-in step is not
// yet paired: "signin" and "waiting" get it, "paired" does not.
Snapshot::Surface onboardingSceneSurface(const OnboardingSceneFixture& fixture) {
    const HaloOnboarding onboarding = fixture.onboarding;
    // Points into the local copy and is used only before this function returns, so the builder
    // must not capture it. It can be null, hence the test before it is dereferenced below.
    const auto* signIn = onboarding.step.signIn();
    return Snapshot::Surface{
        "halo-onboarding-" + fixture.name,
        [onboarding] {
            auto view = std::make_unique<HaloOnboardingView>();
            view->setValue(onboarding, {});
            return HaloCardScenes::frame(std::move(view));
        },
        signInSceneWidth,
        {"surface kind: floating panel (HaloPanel), one card morphing between steps",
         "shown only on a true first install (FirstRunDecision.presentOnboarding)", fixture.note},
        signInSceneTitles(HaloOnboardingView::controls(onboarding, {}),
                          signIn && !signInSceneIsPaired(*signIn))};
}

}  // namespace

// Fixtures are built afresh on each call, so the returned surfaces share nothing with those of an
// earlier call.
std::vector<Snapshot::Surface> signInSurfaces() {
    std::vector<Snapshot::Surface> scenes;
    for (const auto& fixture : signInSceneFixtures()) {
        scenes.push_back(signInSceneSurface(fixture));
    }
    return scenes;
}

// To add a step, extend onboardingSceneFixtures; the loop picks up each entry without further
// registration here.
std::vector<Snapshot::Surface> onboardingSurfaces() {
    std::vector<Snapshot::Surface> scenes;
    for (const auto& fixture : onboardingSceneFixtures()) {
        scenes.push_back(onboardingSceneSurface(fixture));
    }
    return scenes;
}

}  // namespace ruzovired::HaloSignInScenes
