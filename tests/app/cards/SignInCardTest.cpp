/*
 * Checks the sign-in card at two levels. The static functions of HaloSignInView are first asked
 * which controls, texts and warnings follow from a HaloSignIn value, and then a real view is
 * filled through setValue and read back or clicked. Callbacks write their names into one shared
 * list, so the order and target of each press can be compared as plain strings. Several view tests
 * call setValue more than once on the same view, which also checks what is kept and what is
 * replaced between steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtGui/QShortcut>

#include "CardRendering.h"
#include "auth/PairingCopy.h"
#include "consent/DisclosureText.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloDot.h"
#include "halo/chrome/HaloOrgRow.h"
#include "halo/signin/HaloSignInView.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

using SignInTestPhase = SignInView::Phase;
using SignInTestKind = HaloButton::Kind;

// Every workspace gets the role "member", and only the recording flag varies. With the flag false
// its row is shown but can't be picked.
RuzoviredOrg signInOrg(std::string id, std::string name, bool recording) {
    return {std::move(id), std::move(name), "member", recording};
}

// Sets the phase and leaves the other fields at their defaults. Tests then change just the fields
// they are about.
HaloSignIn signInCard(SignInTestPhase phase) {
    HaloSignIn card;
    card.phase = std::move(phase);
    return card;
}

// Reduces the controls to their titles, so a mismatch prints as a readable list.
std::vector<std::string> signInControlTitles(const std::vector<HaloSignInView::Control>& controls) {
    std::vector<std::string> titles;
    for (const auto& control : controls)
        titles.push_back(control.title);
    return titles;
}

// Every callback notes its name, so a control's callback can be told apart.
struct SignInCalls {
    std::vector<std::string> calls;

    // The lambdas hold a pointer to this object, so it must stay alive and in place for as long as
    // one of them can be called. Copying and picking also record the link or the id, which proves
    // that the right value was handed over.
    HaloSignInView::Actions actions() {
        HaloSignInView::Actions actions;
        actions.onSignIn = [this] { calls.push_back("signIn"); };
        actions.onReopenSignIn = [this] { calls.push_back("reopen"); };
        actions.onCancelSignIn = [this] { calls.push_back("cancel"); };
        actions.onCopySignInLink = [this](const std::string& link) { calls.push_back("copy " + link); };
        actions.onPasteSignInLink = [this] { calls.push_back("paste"); };
        actions.onPickOrg = [this](const RuzoviredOrg& org) { calls.push_back("pick " + org.id); };
        actions.onStartOver = [this] { calls.push_back("startOver"); };
        actions.onQuit = [this] { calls.push_back("quit"); };
        return actions;
    }
    // The step text and the set-up-later callback travel apart from the actions. Passing no such
    // value is how a test says that the card stands alone.
    HaloSignInView::Onboarding onboarding() {
        return {"1 of 2", [this] { calls.push_back("setUpLater"); }};
    }
};

// C has recording off, which gives the picking tests one disabled choice.
const std::vector<RuzoviredOrg> signInThreeOrgs = {signInOrg("a", "A", true), signInOrg("b", "B", true),
                                                   signInOrg("c", "C", false)};

TEST(SignInCardControls, EachPhaseOffersItsChoicesInScreenOrderWithTheirKindsAndCallbacks) {
    // The four lists run in parallel, one entry per control in screen order. The calls are what
    // pressing the controls in that order must record.
    struct Case {
        const char* name;
        HaloSignIn signIn;
        bool inOnboarding;
        std::vector<std::string> titles;
        std::vector<SignInTestKind> kinds;
        std::vector<bool> enabled;
        std::vector<std::string> calls;
    };
    // The states build on copies: the one without a browser takes over the link of the one before
    // it and adds only the flag, so the cases differ in exactly the field under test.
    HaloSignIn waitingWithStartOver = signInCard(SignInTestPhase::waitingForBrowser());
    waitingWithStartOver.showsStartOver = true;
    HaloSignIn waitingWithALink = signInCard(SignInTestPhase::waitingForBrowser());
    waitingWithALink.signInLink = "https://a.example/authorize?state=s";
    HaloSignIn waitingWithoutABrowser = waitingWithALink;
    waitingWithoutABrowser.browserDidNotOpen = true;
    HaloSignIn pairedWithStartOver = signInCard(SignInTestPhase::paired("device-1"));
    pairedWithStartOver.showsStartOver = true;
    // A link alone adds quiet copy and paste controls after Cancel. Once no browser has opened,
    // copying becomes the prominent first choice and "Sign in again" disappears. Quit closes the
    // list in each phase except paired, which offers nothing even with start over set. "Set up
    // later" needs both the onboarding and the signed-out phase.
    const std::vector<Case> cases = {
        {"waiting for the browser with start over, alone",
         waitingWithStartOver,
         false,
         {"Sign in again", "Cancel", "Start over", "Quit"},
         {SignInTestKind::prominent, SignInTestKind::ghostNeutral, SignInTestKind::ghostNeutral,
          SignInTestKind::ghostNeutral},
         {true, true, true, true},
         {"reopen", "cancel", "startOver", "quit"}},
        {"waiting for a browser that may never show: the link's way on after the phase's own",
         waitingWithALink,
         false,
         {"Sign in again", "Cancel", "Copy sign-in link", "Paste orvik:// link", "Quit"},
         {SignInTestKind::prominent, SignInTestKind::ghostNeutral, SignInTestKind::quiet,
          SignInTestKind::quiet, SignInTestKind::ghostNeutral},
         {true, true, true, true, true},
         {"reopen", "cancel", "copy https://a.example/authorize?state=s", "paste", "quit"}},
        {"waiting in the onboarding for a browser that may never show",
         waitingWithALink,
         true,
         {"Sign in again", "Cancel", "Copy sign-in link", "Paste orvik:// link", "Quit"},
         {SignInTestKind::prominent, SignInTestKind::ghostNeutral, SignInTestKind::quiet,
          SignInTestKind::quiet, SignInTestKind::ghostNeutral},
         {true, true, true, true, true},
         {"reopen", "cancel", "copy https://a.example/authorize?state=s", "paste", "quit"}},
        {"waiting when no browser opened: the link to copy and the browser's link to paste",
         waitingWithoutABrowser,
         false,
         {"Copy sign-in link", "Paste orvik:// link", "Cancel", "Quit"},
         {SignInTestKind::prominent, SignInTestKind::quiet, SignInTestKind::ghostNeutral,
          SignInTestKind::ghostNeutral},
         {true, true, true, true},
         {"copy https://a.example/authorize?state=s", "paste", "cancel", "quit"}},
        {"waiting in the onboarding when no browser opened",
         waitingWithoutABrowser,
         true,
         {"Copy sign-in link", "Paste orvik:// link", "Cancel", "Quit"},
         {SignInTestKind::prominent, SignInTestKind::quiet, SignInTestKind::ghostNeutral,
          SignInTestKind::ghostNeutral},
         {true, true, true, true},
         {"copy https://a.example/authorize?state=s", "paste", "cancel", "quit"}},
        {"registering",
         signInCard(SignInTestPhase::registering()),
         false,
         {"Quit"},
         {SignInTestKind::ghostNeutral},
         {true},
         {"quit"}},
        {"paired, even with start over", pairedWithStartOver, false, {}, {}, {}, {}},
        {"picking among three with C's recording off",
         signInCard(SignInTestPhase::pickOrg(signInThreeOrgs)),
         false,
         {"A", "B", "C", "Quit"},
         {SignInTestKind::quiet, SignInTestKind::quiet, SignInTestKind::quiet, SignInTestKind::ghostNeutral},
         {true, true, false, true},
         {"pick a", "pick b", "pick c", "quit"}},
        {"picking from an empty list",
         signInCard(SignInTestPhase::pickOrg({})),
         false,
         {"Quit"},
         {SignInTestKind::ghostNeutral},
         {true},
         {"quit"}},
        {"signed out in the onboarding",
         signInCard(SignInTestPhase::signedOut()),
         true,
         {"Sign in with browser", "Set up later", "Quit"},
         {SignInTestKind::prominent, SignInTestKind::ghostNeutral, SignInTestKind::ghostNeutral},
         {true, true, true},
         {"signIn", "setUpLater", "quit"}},
        {"waiting in the onboarding has no set-up-later",
         signInCard(SignInTestPhase::waitingForBrowser()),
         true,
         {"Sign in again", "Cancel", "Quit"},
         {SignInTestKind::prominent, SignInTestKind::ghostNeutral, SignInTestKind::ghostNeutral},
         {true, true, true},
         {"reopen", "cancel", "quit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so its list starts empty.
        SignInCalls calls;
        // Wrapping the first branch in std::optional gives the conditional a type to which nullopt
        // converts.
        const auto onboarding = c.inOnboarding ? std::optional(calls.onboarding()) : std::nullopt;
        const auto controls = HaloSignInView::controls(c.signIn, calls.actions(), onboarding);
        EXPECT_EQ(signInControlTitles(controls), c.titles);
        std::vector<SignInTestKind> kinds;
        std::vector<bool> enabled;
        for (const auto& control : controls) {
            kinds.push_back(control.kind);
            enabled.push_back(control.isEnabled);
            // Called even when the control is disabled, which is why "pick c" is expected although
            // C is off. The control merely carries the flag, and the refusal comes from the button
            // in the view, as the test with the disabled rows shows.
            control.perform();
        }
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(calls.calls, c.calls);
    }
}

TEST(SignInCardTexts, ThePhaseLineTrimsServerTextAndDropsWhatIsBlank) {
    struct Case {
        const char* name;
        SignInTestPhase phase;
        std::optional<std::string> workspace;
        bool inOnboarding;
        std::optional<std::string> line;
    };
    // Put together from the shared short disclosure, so a change of its wording needs no edit
    // here.
    const std::string disclosed =
        "Sign in to pair this computer with your workspace. " + std::string(DisclosureText::shortForm);
    // The workspace name is trimmed before use, and a blank one drops the word "with" as well: "
    // Acme  " gives "with Acme", while " \t\n" gives the bare sentence. The signed-out line
    // carries the disclosure only outside the onboarding. Picking has no line at all, which
    // differs from an empty one.
    const std::vector<Case> cases = {
        {"registering with a padded name", SignInTestPhase::registering(), "  Acme  ", false,
         "Pairing this computer with Acme\u2026"},
        {"registering with a blank name", SignInTestPhase::registering(), " \t\n", false,
         "Pairing this computer\u2026"},
        {"registering with no name", SignInTestPhase::registering(), std::nullopt, true,
         "Pairing this computer\u2026"},
        {"signed out alone carries the disclosure", SignInTestPhase::signedOut(), std::nullopt, false,
         disclosed},
        {"signed out in the onboarding", SignInTestPhase::signedOut(), std::nullopt, true,
         "Sign in to pair this computer with your workspace."},
        {"waiting", SignInTestPhase::waitingForBrowser(), std::nullopt, false,
         "Finish sign-in in your browser\u2026"},
        {"paired with a padded name", SignInTestPhase::paired("d"), "\tAcme ", false, "Paired with Acme"},
        {"paired without a name", SignInTestPhase::paired("d"), "   ", true, "Paired"},
        {"picking has no line", SignInTestPhase::pickOrg(signInThreeOrgs), "Acme", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HaloSignIn signIn = signInCard(c.phase);
        signIn.workspaceName = c.workspace;
        EXPECT_EQ(HaloSignInView::phaseLine(signIn, c.inOnboarding), c.line);
    }
}

// The three functions must agree on what counts as an error. Text made only of blanks and line
// breaks trims to nothing and then neither shows, warns nor enters the label.
TEST(SignInCardTexts, TheLabelTheErrorAndTheDotFollowTheTrimmedError) {
    struct Case {
        const char* name;
        HaloSignIn signIn;
        bool inOnboarding;
        std::optional<std::string> error;
        bool warnDot;
        std::string label;
    };
    HaloSignIn blankError = signInCard(SignInTestPhase::signedOut());
    blankError.lastError = " \t\n \r\n";
    HaloSignIn paddedError = signInCard(SignInTestPhase::signedOut());
    paddedError.lastError = "  The sign-in expired.\n";
    HaloSignIn picking = signInCard(SignInTestPhase::pickOrg(signInThreeOrgs));
    HaloSignIn pairedBlankMail = signInCard(SignInTestPhase::paired("d"));
    pairedBlankMail.workspaceName = "Acme";
    pairedBlankMail.email = "  ";
    // A copy that changes only the e-mail, so the two paired rows show the effect of that one
    // field.
    HaloSignIn pairedMail = pairedBlankMail;
    pairedMail.email = " ada@example.com ";
    // Signed out, the dot warns even without an error when the card stands alone, but in the
    // onboarding it takes an error to turn it on. The label joins its parts with a comma and a
    // blank, so a line that ends in a full stop reads "workspace., The". The paired label leaves
    // out the leading "Orvik companion" and adds the e-mail after a middle dot only if it isn't
    // blank.
    const std::vector<Case> cases = {
        {"a blank error in the onboarding", blankError, true, std::nullopt, false,
         "Orvik companion, Sign in to pair this computer with your workspace."},
        {"a padded error in the onboarding", paddedError, true, "The sign-in expired.", true,
         "Orvik companion, Sign in to pair this computer with your workspace., The sign-in expired."},
        {"signed out alone always warns", blankError, false, std::nullopt, true,
         "Orvik companion, Sign in to pair this computer with your workspace. " +
             std::string(DisclosureText::shortForm)},
        {"picking alone", picking, false, std::nullopt, false, "Orvik companion, Choose a workspace"},
        {"paired with a blank e-mail", pairedBlankMail, false, std::nullopt, false, "Paired with Acme"},
        {"paired with an e-mail", pairedMail, false, std::nullopt, false,
         "Paired with Acme \u00b7 ada@example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloSignInView::shownError(c.signIn), c.error);
        EXPECT_EQ(HaloSignInView::showsWarnDot(c.signIn, c.inOnboarding), c.warnDot);
        EXPECT_EQ(HaloSignInView::accessibilityLabel(c.signIn, c.inOnboarding), c.label);
    }
}

// The answer is one flag for the whole list, so two workspaces with recording off still lead to a
// single note. An empty list has none that is off and gives false.
TEST(SignInCardTexts, TheRecordingOffNoteShowsOnceWhenAnyWorkspaceHasRecordingOff) {
    const struct {
        const char* name;
        std::vector<RuzoviredOrg> orgs;
        bool note;
    } cases[] = {
        {"two of three off",
         {signInOrg("a", "A", true), signInOrg("b", "B", false), signInOrg("c", "C", false)},
         true},
        {"all on", {signInOrg("a", "A", true), signInOrg("b", "B", true)}, false},
        {"none listed", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloSignInView::showsRecordingOffNote(signInCard(SignInTestPhase::pickOrg(c.orgs))),
                  c.note);
    }
}

// GoogleTest creates a new fixture object for each test, so both the view and the recorded calls
// start fresh. Within a test they persist, and loops over cases have to clear the calls
// themselves.
class SignInCardView : public ::testing::Test {
  protected:
    HaloSignInView view;
    SignInCalls calls;
};

TEST_F(SignInCardView, PickingShowsOneRowPerWorkspaceDisabledWhenRecordingIsOffAndTheNoteOnce) {
    const std::vector<RuzoviredOrg> orgs = {signInOrg("a", "Acme & Sons", true), signInOrg("b", "B", false),
                                            signInOrg("c", "C", false)};
    view.setValue(signInCard(SignInTestPhase::pickOrg(orgs)), calls.actions(), std::nullopt);
    const auto rows = view.orgRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->isEnabled(), true);
    EXPECT_EQ(rows[1]->isEnabled(), false);
    EXPECT_EQ(rows[2]->isEnabled(), false);
    EXPECT_EQ(rows[0]->accessibleName(), QString("Acme & Sons"));
    // Qt reads a single ampersand in a button's text as the mark of a keyboard mnemonic, and a
    // doubled one as the character itself. The accessible name isn't parsed that way and keeps the
    // plain "Acme & Sons".
    EXPECT_EQ(static_cast<HaloOrgRow*>(rows[0])->text(), QString("Acme && Sons"))
        << "a workspace name never marks a keyboard mnemonic";
    EXPECT_TRUE(view.noteShown());
    EXPECT_TRUE(view.phaseLineText().isEmpty());
    static_cast<QAbstractButton*>(rows[0])->click();
    // A disabled QAbstractButton ignores click, so only the first row's pick is recorded.
    static_cast<QAbstractButton*>(rows[1])->click();
    EXPECT_EQ(calls.calls, std::vector<std::string>{"pick a"});
}

// Takes one view from signed out to registering and back to signed out, the last time outside the
// onboarding. Each step must undo what the one before it showed, such as the progress and the step
// count.
TEST_F(SignInCardView, AStepChangeUpdatesTheSameCardInPlace) {
    view.setValue(signInCard(SignInTestPhase::signedOut()), calls.actions(), calls.onboarding());
    EXPECT_EQ(view.stepCountText(), QString("1 of 2"));
    EXPECT_EQ(view.statusDot()->colour(), LibraryPalette::accent())
        << "signed out in the onboarding without an error";
    EXPECT_FALSE(view.progressShown());
    HaloSignIn registering = signInCard(SignInTestPhase::registering());
    registering.workspaceName = "  Acme  ";
    view.setValue(registering, calls.actions(), calls.onboarding());
    EXPECT_TRUE(view.progressShown());
    EXPECT_EQ(view.phaseLineText(), QString::fromUtf8("Pairing this computer with Acme\u2026"));
    // Registering offers nothing but Quit, which is not part of this row, so the row is hidden.
    // isHidden reports the row's own state and works although the view was never shown.
    EXPECT_TRUE(view.buttonRow().isHidden());
    HaloSignIn signedOut = signInCard(SignInTestPhase::signedOut());
    signedOut.lastError = "  Could not reach Orvik.  ";
    signedOut.showsStartOver = true;
    // Without an onboarding value the step count has to go. The same call brings the padded error,
    // which is shown trimmed, and the way to start over.
    view.setValue(signedOut, calls.actions(), std::nullopt);
    EXPECT_EQ(view.statusDot()->colour(), LibraryPalette::statusWarn());
    EXPECT_EQ(view.errorText(), QString("Could not reach Orvik."));
    EXPECT_TRUE(view.startOverShown());
    EXPECT_TRUE(view.stepCountText().isEmpty());
}

TEST_F(SignInCardView, TheWayOnWithoutABrowserShowsBesideTheWaitingButtonsOnlyWhileALinkIsThere) {
    HaloSignIn waiting = signInCard(SignInTestPhase::waitingForBrowser());
    HaloSignIn withALink = waiting;
    withALink.signInLink = "https://a.example/authorize?state=s";
    HaloSignIn noBrowser = withALink;
    noBrowser.browserDidNotOpen = true;
    noBrowser.lastError = "No browser.";
    HaloSignIn registering = signInCard(SignInTestPhase::registering());
    // A link alone must not bring up the extra row, so this case has one in a phase that isn't
    // waiting for the browser.
    registering.signInLink = withALink.signInLink;
    // The extra row shows only while waiting with a link and a browser that was not reported as
    // failing. Once it is reported, copy and paste move into the phase's own row and the extra one
    // is hidden, so they never stand in both. Quit is absent from these lists because it isn't in
    // the phase's row.
    const struct {
        const char* name;
        HaloSignIn signIn;
        bool help;
        std::vector<std::string> phaseButtons;
    } cases[] = {
        {"waiting without a link", waiting, false, {"Sign in again", "Cancel"}},
        {"waiting with a link", withALink, true, {"Sign in again", "Cancel"}},
        {"no browser opened", noBrowser, false, {"Copy sign-in link", "Paste orvik:// link", "Cancel"}},
        {"registering", registering, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's list lives through the whole loop, so the presses of the previous case
        // must go first.
        calls.calls.clear();
        view.setValue(c.signIn, calls.actions(), std::nullopt);
        EXPECT_EQ(view.noBrowserHelpShown(), c.help);
        std::vector<std::string> shown;
        // Hidden buttons are passed over. isVisibleTo(&view) answers as if the view were on
        // screen, which it is not in this test, whereas isVisible would be false throughout.
        for (const auto* button : view.buttonRow().buttons())
            if (button->isVisibleTo(&view))
                shown.push_back(button->text().toStdString());
        EXPECT_EQ(shown, c.phaseButtons);
        if (!c.help)
            continue;
        for (auto* button : view.noBrowserRow().buttons())
            button->click();
        EXPECT_EQ(calls.calls,
                  (std::vector<std::string>{"copy https://a.example/authorize?state=s", "paste"}));
    }
}

// The copy leaves nothing else on screen: the button itself says it happened, in either row it
// stands in, until the card shows another link or moves the button to the other row.
TEST_F(SignInCardView, ACopyButtonSaysCopiedInItsPlaceUntilAnotherLinkIsShown) {
    HaloSignIn withALink = signInCard(SignInTestPhase::waitingForBrowser());
    withALink.signInLink = "https://a.example/authorize?state=s";
    HaloSignIn noBrowser = withALink;
    noBrowser.browserDidNotOpen = true;
    // The copy button comes first in both rows. It is looked up again for each check, so the test
    // holds no pointer that a later setValue might have made stale, and an empty row gives null
    // for the assertion below to catch.
    const auto copyButtonOf = [](const HaloAnswerRow& row) -> QAbstractButton* {
        return row.buttons().empty() ? nullptr : row.buttons().front();
    };
    const struct {
        const char* name;
        HaloSignIn signIn;
        // A reference to the view's own row, so it follows each later setValue.
        const HaloAnswerRow& row;
    } cases[] = {{"beside the waiting buttons", withALink, view.noBrowserRow()},
                 {"as the phase's own button", noBrowser, view.buttonRow()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.calls.clear();
        view.setValue(c.signIn, calls.actions(), std::nullopt);
        ASSERT_NE(copyButtonOf(c.row), nullptr);
        EXPECT_EQ(copyButtonOf(c.row)->text(), QString("Copy sign-in link"));
        copyButtonOf(c.row)->click();
        // Runs whatever the click has queued, so the label is read after any delayed change.
        QCoreApplication::processEvents();
        EXPECT_EQ(calls.calls, std::vector<std::string>{"copy https://a.example/authorize?state=s"});
        EXPECT_EQ(copyButtonOf(c.row)->text(), QString("Copied"));
        // Setting an equal value again must not wipe the message, since the link on the clipboard
        // is still the one shown.
        view.setValue(c.signIn, calls.actions(), std::nullopt);
        EXPECT_EQ(copyButtonOf(c.row)->text(), QString("Copied")) << "the same link shown again";
        copyButtonOf(c.row)->click();
        QCoreApplication::processEvents();
        // The button stays usable while it says "Copied", and the second click reaches the
        // callback as the first did.
        EXPECT_EQ(calls.calls.size(), 2u) << "copying again still copies";
        HaloSignIn another = c.signIn;
        // Differs from the first link in its last character only, which is enough to bring the
        // original title back.
        another.signInLink = "https://a.example/authorize?state=t";
        view.setValue(another, calls.actions(), std::nullopt);
        EXPECT_EQ(copyButtonOf(c.row)->text(), QString("Copy sign-in link"));
    }
    // Here the link stays the same and only the row changes. The message belongs to the button in
    // its old place, so the copy button in the phase's row starts with its normal title.
    view.setValue(withALink, calls.actions(), std::nullopt);
    copyButtonOf(view.noBrowserRow())->click();
    QCoreApplication::processEvents();
    view.setValue(noBrowser, calls.actions(), std::nullopt);
    EXPECT_EQ(copyButtonOf(view.buttonRow())->text(), QString("Copy sign-in link"))
        << "moved to the other row";
}

TEST_F(SignInCardView, ThePairedRowHoldsOnlyTheLabelWhenTheEmailIsBlank) {
    HaloSignIn paired = signInCard(SignInTestPhase::paired("device-1"));
    paired.workspaceName = "Acme";
    // Blank once trimmed, so it must neither appear in the row nor leave a middle dot at the end
    // of the accessible name.
    paired.email = " \n";
    // Set although the paired form offers no controls, so the checks below run with the flag on.
    paired.showsStartOver = true;
    view.setValue(paired, calls.actions(), std::nullopt);
    EXPECT_TRUE(view.isPairedForm());
    EXPECT_TRUE(view.pairedEmailText().isEmpty());
    EXPECT_EQ(view.accessibleName(), QString("Paired with Acme"));
    // Null rather than hidden, so code that uses the quit button has to allow for its absence in
    // this form.
    EXPECT_EQ(view.quitButton(), nullptr);
    EXPECT_LT(view.sizeHint().width(), HaloSignInView::kWidth) << "the paired row is as wide as its content";
}

TEST_F(SignInCardView, CtrlQIsTheCardsQuitKeyButThePairedRowHasNoQuit) {
    view.setValue(signInCard(SignInTestPhase::waitingForBrowser()), calls.actions(), std::nullopt);
    // Exactly one shortcut may exist, and its pointer is used again after the next setValue, so
    // the view has to keep the same object across phases.
    const auto shortcuts = view.findChildren<QShortcut*>();
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->key(), QKeySequence("Ctrl+Q"));
    // With this context the key works whenever the card's window is active, whichever widget in it
    // has the focus.
    EXPECT_EQ(shortcuts[0]->context(), Qt::WindowShortcut);
    // The signal is emitted directly, which needs no active window and no real key press.
    emit shortcuts[0]->activated();
    EXPECT_EQ(calls.calls, std::vector<std::string>{"quit"});
    view.setValue(signInCard(SignInTestPhase::paired("d")), calls.actions(), std::nullopt);
    // Emitting the signal also bypasses the shortcut's enabled state, so the handler itself has to
    // do nothing while paired. The list keeps its single "quit" from the waiting phase.
    emit shortcuts[0]->activated();
    EXPECT_EQ(calls.calls, std::vector<std::string>{"quit"});
}

}  // namespace
}  // namespace ruzovired
