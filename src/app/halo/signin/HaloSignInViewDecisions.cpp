/*
 * Works out what the sign-in card says and offers from a sign-in value, without touching a widget:
 * the functions read only their arguments and return fresh values. The phase decides the sentence,
 * the buttons and the progress, and the workspace name, e-mail and error pass through `shownText`
 * before they are shown. `controls` joins the buttons of `phaseControls` and `noBrowserControls`
 * and then adds the card's own, while `accessibilityLabel` reuses the visible sentences. The
 * callbacks those buttons carry can come from `actionsFrom`.
 */
#include <algorithm>

#include "auth/SignOutCopy.h"
#include "consent/DisclosureText.h"
#include "halo/cards/HaloAnswers.h"
#include "halo/signin/HaloSignInView.h"
#include "support/Text.h"

namespace ruzovired {

using SignInKind = SignInView::Phase::Kind;

// Missing and blank text give the same result, so callers only test for a value: " Acme " becomes
// "Acme", while a text of spaces alone becomes nothing.
std::optional<std::string> HaloSignInView::shownText(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    std::string trimmed = trimWhitespace(*text);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

std::string HaloSignInView::pairedLabel(const HaloSignIn& signIn) {
    const auto name = shownText(signIn.workspaceName);
    return name ? "Paired with " + *name : std::string("Paired");
}

std::optional<std::string> HaloSignInView::phaseLine(const HaloSignIn& signIn, bool inOnboarding) {
    switch (signIn.phase.kind()) {
        // Having no sentence here is what makes `accessibilityLabel` fall back to
        // `chooseWorkspace`.
        case SignInKind::pickOrg:
            return std::nullopt;
        case SignInKind::paired:
            return pairedLabel(signIn);
        case SignInKind::signedOut:
            // The onboarding gets the bare sentence; the card alone adds the disclosure text to
            // it.
            if (inOnboarding)
                return std::string("Sign in to pair this computer with your workspace.");
            return "Sign in to pair this computer with your workspace. " +
                   std::string(DisclosureText::shortForm);
        case SignInKind::waitingForBrowser:
            return std::string("Finish sign-in in your browser\u2026");
        case SignInKind::registering:
            break;
    }
    // Registering leaves the switch and ends here: with the name "Acme" the line is "Pairing this
    // computer with Acme…", with a blank one the name is dropped.
    const auto name = shownText(signIn.workspaceName);
    return name ? "Pairing this computer with " + *name + "\u2026"
                : std::string("Pairing this computer\u2026");
}

namespace {

HaloSignInView::Control copyLinkControl(HaloButton::Kind kind, const std::string& link,
                                        const HaloSignInView::Actions& actions) {
    // The closure owns copies of the callback and the link, so it outlives both arguments and
    // keeps handing over the link the button was built with. The last `true` sets `copiesLink`.
    return {std::string(HaloSignInView::copySignInLinkTitle), kind, true,
            [copy = actions.onCopySignInLink, link] { copy(link); }, true};
}

HaloSignInView::Control pasteLinkControl(const HaloSignInView::Actions& actions) {
    return {std::string(HaloSignInView::pasteSignInLinkTitle), HaloButton::Kind::quiet, true,
            actions.onPasteSignInLink};
}

bool waitsForABrowser(const HaloSignIn& signIn) {
    return signIn.phase.kind() == SignInKind::waitingForBrowser;
}

// No browser opened: reopening would fail again, so the page goes to the clipboard instead and the
// link the browser ends on comes back from it.
std::vector<HaloSignInView::Control> waitingControls(const HaloSignIn& signIn,
                                                     const HaloSignInView::Actions& actions) {
    using Kind = HaloButton::Kind;
    const HaloSignInView::Control cancel{std::string(SignOutCopy::cancelAction), Kind::ghostNeutral, true,
                                         actions.onCancelSignIn};
    // Both conditions matter: without a link there is nothing to copy, so even a failed browser
    // start offers "Sign in again". This test also guards the dereference of the link below.
    if (!signIn.signInLink || !signIn.browserDidNotOpen)
        return {{"Sign in again", Kind::prominent, true, actions.onReopenSignIn}, cancel};
    return {copyLinkControl(Kind::prominent, *signIn.signInLink, actions), pasteLinkControl(actions), cancel};
}

}  // namespace

std::vector<HaloSignInView::Control> HaloSignInView::noBrowserControls(const HaloSignIn& signIn,
                                                                       const Actions& actions) {
    // The opposite case of the copy and paste buttons in `waitingControls`: `browserDidNotOpen`
    // puts the pair either there or here, so it never appears twice in `controls`.
    if (!waitsForABrowser(signIn) || !signIn.signInLink || signIn.browserDidNotOpen)
        return {};
    return {copyLinkControl(HaloButton::Kind::quiet, *signIn.signInLink, actions), pasteLinkControl(actions)};
}

std::vector<HaloSignInView::Control> HaloSignInView::phaseControls(const HaloSignIn& signIn,
                                                                   const Actions& actions) {
    using Kind = HaloButton::Kind;
    switch (signIn.phase.kind()) {
        case SignInKind::signedOut:
            return {{"Sign in with browser", Kind::prominent, true, actions.onSignIn}};
        case SignInKind::waitingForBrowser:
            return waitingControls(signIn, actions);
        case SignInKind::pickOrg: {
            std::vector<Control> rows;
            // A workspace with recording off keeps its row but is disabled. Each closure holds its
            // own copy of the workspace, so a pick does not depend on the phase's list still
            // existing.
            for (const auto& org : signIn.phase.orgs()) {
                rows.push_back({org.name, Kind::quiet, org.recordingEnabled,
                                [pick = actions.onPickOrg, org] { pick(org); }});
            }
            return rows;
        }
        case SignInKind::registering:
        case SignInKind::paired:
            break;
    }
    return {};
}

std::vector<HaloSignInView::Control> HaloSignInView::controls(const HaloSignIn& signIn,
                                                              const Actions& actions,
                                                              const std::optional<Onboarding>& onboarding) {
    using Kind = HaloButton::Kind;
    // The order of the appends is the screen order. Signed out in the onboarding with start-over
    // shown, it runs: sign in, set up later, start over, quit. Waiting with a link and an opened
    // browser, it runs: sign in again, cancel, copy, paste, then start over if shown, and quit.
    auto list = phaseControls(signIn, actions);
    const auto phase = signIn.phase.kind();
    if (onboarding && phase == SignInKind::signedOut)
        list.push_back({std::string(setUpLaterTitle), Kind::ghostNeutral, true, onboarding->onSetUpLater});
    for (auto& control : noBrowserControls(signIn, actions))
        list.push_back(std::move(control));
    // The list is still empty here, since no step above adds anything while paired; returning now
    // keeps start-over and Quit off the compact row.
    if (phase == SignInKind::paired)
        return list;
    if (signIn.showsStartOver)
        list.push_back(
            {std::string(SignOutCopy::startOverAction), Kind::ghostNeutral, true, actions.onStartOver});
    list.push_back({std::string(quitTitle), Kind::ghostNeutral, true, actions.onQuit});
    return list;
}

std::string HaloSignInView::accessibilityLabel(const HaloSignIn& signIn, bool inOnboarding) {
    // The paired form returns early, so a leftover error is not read out with it.
    if (signIn.phase.kind() == SignInKind::paired) {
        const auto email = shownText(signIn.email);
        return email ? pairedLabel(signIn) + " \u00b7 " + *email : pairedLabel(signIn);
    }
    std::string label(title);
    label += ", " + phaseLine(signIn, inOnboarding).value_or(std::string(chooseWorkspace));
    if (const auto error = shownError(signIn))
        label += ", " + *error;
    return label;
}

// A signed-out onboarding step is the normal start, so it warns only once an error has visible
// text; a blank error does not count.
bool HaloSignInView::showsWarnDot(const HaloSignIn& signIn, bool inOnboarding) {
    return signIn.phase.kind() == SignInKind::signedOut && (!inOnboarding || shownError(signIn));
}

// Picking a workspace is left out although `isSignInInProgress` includes it: there the card waits
// for the user's choice.
bool HaloSignInView::showsProgress(const HaloSignIn& signIn) {
    const auto phase = signIn.phase.kind();
    return phase == SignInKind::waitingForBrowser || phase == SignInKind::registering;
}

bool HaloSignInView::showsRecordingOffNote(const HaloSignIn& signIn) {
    const auto& orgs = signIn.phase.orgs();
    // An empty workspace list gives false, as `any_of` finds nothing in it.
    return signIn.phase.kind() == SignInKind::pickOrg &&
           std::any_of(orgs.begin(), orgs.end(),
                       [](const RuzoviredOrg& org) { return !org.recordingEnabled; });
}

bool HaloSignInView::showsStartOverBlock(const HaloSignIn& signIn) {
    // Must agree with `controls`, which adds the start-over action under the same two conditions.
    return signIn.phase.kind() != SignInKind::paired && signIn.showsStartOver;
}

HaloSignInView::Actions HaloSignInView::actionsFrom(const HaloAnswers& answers) {
    Actions actions;
    // Each wrapper holds a copy of its answer, so the actions stay usable after `answers` is gone,
    // and the field is callable even when the answer was left empty.
    const auto wrap = [](const HaloAnswers::Action& action) {
        return [action] { HaloAnswers::call(action); };
    };
    actions.onSignIn = wrap(answers.onSignIn);
    actions.onReopenSignIn = wrap(answers.onReopenSignIn);
    actions.onCancelSignIn = wrap(answers.onCancelSignIn);
    // This answer and the workspace pick take an argument, which `wrap` cannot pass on, so they
    // test for an empty answer themselves.
    actions.onCopySignInLink = [copy = answers.onCopySignInLink](const std::string& link) {
        if (copy)
            copy(link);
    };
    actions.onPasteSignInLink = wrap(answers.onPasteSignInLink);
    actions.onPickOrg = [pick = answers.onPickOrg](const RuzoviredOrg& org) {
        if (pick)
            pick(org);
    };
    actions.onStartOver = wrap(answers.onStartOver);
    actions.onQuit = wrap(answers.onQuit);
    return actions;
}

}  // namespace ruzovired
