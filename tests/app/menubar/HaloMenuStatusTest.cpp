/*
 * Checks how HaloMenuStatus::make turns one Inputs value into the block shown in the menu:
 * headline, dot, lines, actions, rows, claim and clock. The tests of make begin with pairedInputs,
 * change the fields their scene needs and compare the result, often with several inputs competing
 * so that the order of precedence shows. Actions and lines are compared as vectors, so their order
 * is checked as well as their presence. The lookups title, settingsURL and fromRawValue are also
 * tested directly. The tests share no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include "consent/DisclosureText.h"
#include "menubar/HaloMenuStatus.h"
#include "upload/PendingUploadCopy.h"

namespace ruzovired::testing {
namespace {

using Action = HaloMenuStatus::Action;
using Row = HaloMenuStatus::Row;
using Dot = HaloMenuStatus::Dot;
using Tone = HaloMenuStatus::Tone;

// A fixed instant, nine hours into a UTC day, so that times derived from it can be compared
// exactly and don't depend on when the tests run.
const HaloMenuStatus::Instant statusNow =
    std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + std::chrono::hours(9);

// Starts from a paired computer because a missing pairing outranks the other inputs, as the next
// test shows. Fields not set here keep the defaults of Inputs, so a test states just what differs
// from them.
HaloMenuStatus::Inputs pairedInputs(MenuBarState state) {
    HaloMenuStatus::Inputs inputs;
    inputs.state = state;
    inputs.isPaired = true;
    inputs.now = statusNow;
    return inputs;
}

// Joins the name to /usr/bin, so "pavucontrol" becomes /usr/bin/pavucontrol. Pass a relative name:
// joining an absolute path would replace the directory.
SettingsLauncher statusLauncher(std::string program) {
    return {std::filesystem::path("/usr/bin") / program, {}};
}

// Takes the expected text from userFacingSentence itself, so the tests check which reason is
// spoken and survive a change of wording. The copy gives a std::string that can be compared with a
// line's text or stored as lastError.
std::string sentence(HealthReason reason) {
    return std::string(userFacingSentence(reason));
}

// Live session, kill switch, pending auto-stop and consent gate are set at once, and the missing
// pairing still decides the headline and the dot. The error is the one competing input that leaves
// a trace, as the last line and the last action.
TEST(HaloMenuStatus, NotSignedInWinsOverEverythingYetKeepsTheLastErrorAndItsDismissal) {
    auto inputs = pairedInputs(MenuBarState::recording);
    inputs.isPaired = false;
    inputs.sessionIsLive = true;
    inputs.killSwitchOn = true;
    inputs.autoStop = HaloMenuStatus::AutoStop{"Meeting ended", 4};
    inputs.consentGate = HaloMenuStatus::MeetingLine{"m-1", "Standup", "10:00", false, false};
    inputs.lastError = "The server said no.";
    const auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.headline, "Not signed in");
    EXPECT_EQ(block.dot, Dot::quiet);
    EXPECT_FALSE(block.showsIdentity);
    // The list shrinks to two rows: recordNow and signOut are absent here, whereas the kill switch
    // leaves recordNow in place and greys it.
    EXPECT_EQ(block.rows, (std::vector<Row>{Row::checkForUpdates, Row::quit}));
    EXPECT_EQ(block.actions, (std::vector<Action>{Action::signIn, Action::dismissError}))
        << "the consent gate needs a paired computer";
    EXPECT_EQ(block.lines.back(), (HaloMenuStatus::Line{"The server said no.", Tone::warn}));
    // The claim appears here, where no leftover credentials are set; the next test sets
    // hasResidualCredentials and expects none.
    EXPECT_EQ(block.claim, std::string(DisclosureText::shortForm));
}

// Leftover credentials add startOver after signIn and remove the claim. Two lines are expected,
// but just the first has its text checked.
TEST(HaloMenuStatus, UnpairedWithLeftoverCredentialsOffersStartOverAndNoClaim) {
    auto inputs = pairedInputs(MenuBarState::idle);
    inputs.isPaired = false;
    inputs.hasResidualCredentials = true;
    const auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.actions, (std::vector<Action>{Action::signIn, Action::startOver}));
    // Must stop the test on a mismatch, because lines[0] below would read past the end of an empty
    // vector.
    ASSERT_EQ(block.lines.size(), 2u);
    EXPECT_EQ(block.lines[0].text, sentence(HealthReason::notPaired));
    EXPECT_FALSE(block.claim.has_value());
}

// The phase picks the line and the actions, while the dot is accent throughout. Reopening and
// cancelling are offered just while waiting for the browser; the other two phases offer
// finishSigningIn alone.
TEST(HaloMenuStatus, AClosedSignInCardOffersToFinishByItsPhase) {
    struct Case {
        const char* name;
        SignInView::Phase phase;
        std::string line;
        std::vector<Action> actions;
    };
    const std::vector<Case> cases{
        {"waiting for the browser",
         SignInView::Phase::waitingForBrowser(),
         "Finish sign-in in your browser\u2026",
         {Action::finishSigningIn, Action::reopenSignIn, Action::cancelSignIn}},
        {"choosing a workspace",
         SignInView::Phase::pickOrg({}),
         "Choose a workspace",
         {Action::finishSigningIn}},
        {"registering",
         SignInView::Phase::registering(),
         "Pairing this computer with Acme\u2026",
         {Action::finishSigningIn}},
    };
    for (const auto& c : cases) {
        auto inputs = pairedInputs(MenuBarState::idle);
        inputs.isPaired = false;
        // The name is padded with spaces, yet the registering case expects "with Acme" followed
        // directly by the ellipsis, so the name must be trimmed before it goes into the line.
        inputs.closedSignIn = HaloSignIn{c.phase, " Acme ", std::nullopt, false, std::nullopt, std::nullopt};
        const auto block = HaloMenuStatus::make(inputs);
        EXPECT_EQ(block.dot, Dot::accent) << c.name;
        ASSERT_EQ(block.lines.size(), 1u) << c.name;
        EXPECT_EQ(block.lines[0].text, c.line) << c.name;
        EXPECT_EQ(block.actions, c.actions) << c.name;
    }
}

// The state says recording and the session is live, yet the kill switch supplies the headline and
// the stop action is withheld.
TEST(HaloMenuStatus, TheKillSwitchWithALiveSessionOffersNoStopAndGreysRecordNow) {
    auto inputs = pairedInputs(MenuBarState::recording);
    inputs.killSwitchOn = true;
    inputs.sessionIsLive = true;
    const auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.headline, "Recording is off for your workspace");
    EXPECT_EQ(block.dot, Dot::risk);
    EXPECT_TRUE(block.actions.empty());
    // Greying is separate from removing: recordNow is in disabledRows and still counts among
    // allRows, so the menu keeps its full list.
    EXPECT_EQ(block.disabledRows, std::set<Row>{Row::recordNow});
    EXPECT_EQ(block.rows, HaloMenuStatus::allRows());
}

// A pending auto-stop outranks the running recording: undoAutoStop replaces stopRecording, and the
// clock's start is empty so no elapsed time can be shown. The recording's title stays as a plain
// line.
TEST(HaloMenuStatus, APendingAutoStopBeatsTheLiveSessionAndCountsItsUndo) {
    auto inputs = pairedInputs(MenuBarState::recording);
    inputs.sessionIsLive = true;
    inputs.recordingTitle = "Standup";
    // Zero is the edge of the countdown. The undo is still offered and its title reads (0s), so
    // reaching zero doesn't by itself withdraw it.
    inputs.autoStop = HaloMenuStatus::AutoStop{"Zoom call ended", 0};
    const auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.headline, "Recording stopped \u00b7 Zoom call ended");
    EXPECT_EQ(block.actions, std::vector<Action>{Action::undoAutoStop});
    EXPECT_EQ(block.actionTitles.at(Action::undoAutoStop), "Undo: keep recording (0s)");
    EXPECT_FALSE(block.clockStartedAt.has_value());
    EXPECT_EQ(block.lines, (std::vector<HaloMenuStatus::Line>{{"Standup", Tone::plain}}));
}

// Three reasons give one line, and the first alone decides whether openSystemSettings joins
// stopRecording. Having a reason turns the dot from ok to warn.
TEST(HaloMenuStatus, RecordingShowsOnlyTheFirstReasonAndItsSettingsWhenThereAreAny) {
    struct Case {
        const char* name;
        std::vector<HealthReason> reasons;
        bool paused;
        Dot dot;
        std::vector<Action> actions;
    };
    const std::vector<Case> cases{
        {"healthy", {}, false, Dot::ok, {Action::stopRecording}},
        {"three reasons, the first with settings",
         {HealthReason::micPermissionMissing, HealthReason::diskLow, HealthReason::asrUnreachable},
         false,
         Dot::warn,
         {Action::stopRecording, Action::openSystemSettings}},
        {"a first reason without settings",
         {HealthReason::diskLow},
         true,
         Dot::warn,
         {Action::stopRecording}},
    };
    for (const auto& c : cases) {
        auto inputs = pairedInputs(MenuBarState::recording);
        inputs.reasons = c.reasons;
        inputs.isPaused = c.paused;
        inputs.elapsedSeconds = 65;
        // The sound page is the only one set. A missing microphone permission maps to it and gains
        // the settings action; diskLow maps to no page, so it gains none even though a page
        // exists.
        inputs.settingsPages.sound = statusLauncher("pavucontrol");
        const auto block = HaloMenuStatus::make(inputs);
        EXPECT_EQ(block.dot, c.dot) << c.name;
        EXPECT_EQ(block.lines.size(), c.reasons.empty() ? 0u : 1u) << c.name;
        EXPECT_EQ(block.actions, c.actions) << c.name;
        EXPECT_EQ(block.clockTicks, !c.paused) << c.name;
        // The start is counted back from now: 09:00:00 less 65 seconds is 08:58:55. Pausing leaves
        // this value alone and just turns clockTicks off.
        EXPECT_EQ(block.clockStartedAt, statusNow - std::chrono::seconds(65)) << c.name;
        EXPECT_TRUE(block.showsStandingDisclosure) << c.name;
    }
}

// Microphone and audio capture share the sound page, notifications have their own, and diskLow has
// none even with both pages filled in. With empty pages a permission reason gives nullopt too, so
// callers must handle an empty result.
TEST(HaloMenuStatus, SettingsExistOnlyForTheReasonsADesktopSettingFixes) {
    const HaloMenuStatus::SettingsPages pages{statusLauncher("pavucontrol"),
                                              statusLauncher("systemsettings")};
    EXPECT_EQ(HaloMenuStatus::settingsURL(HealthReason::micPermissionMissing, pages), pages.sound);
    EXPECT_EQ(HaloMenuStatus::settingsURL(HealthReason::audioCapturePermissionMissing, pages), pages.sound);
    EXPECT_EQ(HaloMenuStatus::settingsURL(HealthReason::notificationPermissionMissing, pages),
              pages.notifications);
    EXPECT_FALSE(HaloMenuStatus::settingsURL(HealthReason::diskLow, pages).has_value());
    EXPECT_FALSE(HaloMenuStatus::settingsURL(HealthReason::micPermissionMissing, {}).has_value())
        << "a prompt route has no settings to open";
}

// The state is idle, but an expired session raises the headline to "Needs attention". The two
// queued uploads are not counted; blockedQualifier stands in their place as a plain line below the
// warning.
TEST(HaloMenuStatus, AnExpiredSessionAsksToSignInAgainInsteadOfCountingUploads) {
    auto inputs = pairedInputs(MenuBarState::idle);
    inputs.sessionExpired = true;
    inputs.pendingUploads.queued = 2;
    const auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.headline, "Needs attention");
    EXPECT_EQ(block.lines, (std::vector<HaloMenuStatus::Line>{
                               {sentence(HealthReason::repairRequired), Tone::warn},
                               {std::string(PendingUploadCopy::blockedQualifier), Tone::plain}}));
    EXPECT_EQ(block.actions, std::vector<Action>{Action::signInAgain});
    EXPECT_EQ(HaloMenuStatus::title(Action::signInAgain), "Session expired \u2014 sign in again");
}

// A reason's place in the list matters. Behind the microphone reason, the notification reason gets
// a second line and an action of its own, since the first action leads to the sound page.
TEST(HaloMenuStatus, ANotificationsReasonBehindTheFirstAddsItsOwnLineAndAction) {
    auto inputs = pairedInputs(MenuBarState::problem);
    inputs.reasons = {HealthReason::micPermissionMissing, HealthReason::notificationPermissionMissing};
    inputs.settingsPages = {statusLauncher("pavucontrol"), statusLauncher("systemsettings")};
    auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.lines.size(), 2u);
    EXPECT_EQ(block.actions,
              (std::vector<Action>{Action::openSystemSettings, Action::openNotificationSettings}));

    // The same inputs are reused with both settings pages still set, so the difference comes from
    // the reasons alone. As the first reason, notifications takes the general openSystemSettings,
    // and a separate action would only repeat it.
    inputs.reasons = {HealthReason::notificationPermissionMissing};
    block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.lines.size(), 1u) << "the first reason's line already says it";
    EXPECT_EQ(block.actions, std::vector<Action>{Action::openSystemSettings});
}

// A meeting not yet set to record, with no card, offers recordMeeting; once willRecord is true
// that action goes and the line gains "Will record". skipMeeting is offered in all three cases.
TEST(HaloMenuStatus, AnArmedMeetingMirrorsTheCardOrItsOwnLine) {
    struct Case {
        const char* name;
        bool willRecord;
        std::optional<HaloMenuStatus::PremeetingCard> card;
        std::vector<Action> actions;
        std::vector<std::string> lines;
    };
    // The two cards differ just in their platform. In the case without one the meeting's own line
    // is used; in the case with one the card's actions take over and no line is left.
    const std::vector<Case> cases{
        {"not yet set to record",
         false,
         std::nullopt,
         {Action::recordMeeting, Action::skipMeeting},
         {"Standup \u00b7 10:00"}},
        {"set to record, with a card",
         true,
         HaloMenuStatus::PremeetingCard{true, false, std::nullopt, true},
         {Action::skipMeeting},
         {"Standup \u00b7 10:00 \u00b7 Will record"}},
        {"a dismissed card with a link",
         false,
         HaloMenuStatus::PremeetingCard{true, false, ConferencingPlatform::zoom, true},
         {Action::cardPrimary, Action::skipMeeting, Action::recordWithoutJoining, Action::showCardAgain},
         {}},
    };
    for (const auto& c : cases) {
        auto inputs = pairedInputs(MenuBarState::armed);
        inputs.armedMeeting = HaloMenuStatus::MeetingLine{"m-1", "Standup", "10:00", c.willRecord, false};
        inputs.premeetingCard = c.card;
        const auto block = HaloMenuStatus::make(inputs);
        EXPECT_EQ(block.actions, c.actions) << c.name;
        // Copies out the text alone, so tones are left unchecked here.
        std::vector<std::string> lines;
        for (const auto& line : block.lines)
            lines.push_back(line.text);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    // No armedMeeting is set this time, so the platform in both titles has to come from the card.
    auto inputs = pairedInputs(MenuBarState::armed);
    inputs.premeetingCard = HaloMenuStatus::PremeetingCard{true, false, ConferencingPlatform::zoom, true};
    const auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.actionTitles.at(Action::cardPrimary), "Join Zoom & record");
    EXPECT_EQ(block.actionTitles.at(Action::recordWithoutJoining), "Record without opening Zoom");
}

// While the gate is open, answerConsentGate takes the place of recordMeeting and skipMeeting. The
// lines depend on how the gate's meeting relates to the armed one.
TEST(HaloMenuStatus, AConsentGateReplacesTheMeetingActionsAndNamesItsMeetingOnce) {
    struct Case {
        const char* name;
        HaloMenuStatus::MeetingLine gate;
        std::vector<std::string> lines;
    };
    // The shared id m-1 gives one line instead of two. A different id puts the gate's meeting
    // first, and its empty time leaves "Review" with no separator. The ad-hoc call, which differs
    // in the last flag, is not named at all.
    const std::vector<Case> cases{
        {"the armed meeting itself", {"m-1", "Standup", "10:00", false, false}, {"Standup \u00b7 10:00"}},
        {"another meeting", {"m-2", "Review", "", false, false}, {"Review", "Standup \u00b7 10:00"}},
        {"an ad-hoc call", {"adhoc-1", "Call", "", false, true}, {"Standup \u00b7 10:00"}},
    };
    for (const auto& c : cases) {
        auto inputs = pairedInputs(MenuBarState::armed);
        inputs.armedMeeting = HaloMenuStatus::MeetingLine{"m-1", "Standup", "10:00", false, false};
        inputs.consentGate = c.gate;
        // A default HaloSignIn is enough to count as a closed sign-in card, and its
        // finishSigningIn comes before the gate's action even though the computer is paired.
        inputs.closedSignIn = HaloSignIn{};
        const auto block = HaloMenuStatus::make(inputs);
        EXPECT_EQ(block.actions, (std::vector<Action>{Action::finishSigningIn, Action::answerConsentGate}))
            << c.name;
        std::vector<std::string> lines;
        for (const auto& line : block.lines)
            lines.push_back(line.text);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// The next meeting is set to show that it yields: its line is left out, while the skipped meeting
// keeps both its line and its unskipMeeting action.
TEST(HaloMenuStatus, IdleCountsUploadsWarnsOfFailuresAndOffersTheSkippedMeeting) {
    auto inputs = pairedInputs(MenuBarState::idle);
    inputs.pendingUploads.queued = 2;
    inputs.pendingUploads.failed = 1;
    inputs.nextMeeting = HaloMenuStatus::MeetingLine{"m-1", "Standup", "10:00", false, false};
    inputs.skippedMeeting = HaloMenuStatus::MeetingLine{"m-0", "Sync", "9:30", false, false};
    const auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.dot, Dot::warn);
    // The count covers queued and failed together, 2 + 1 = 3, and the failed one is then reported
    // again on its own warning line.
    EXPECT_EQ(block.lines, (std::vector<HaloMenuStatus::Line>{
                               {PendingUploadCopy::line(3, std::nullopt, statusNow), Tone::plain},
                               {PendingUploadCopy::failedMenuLine(1), Tone::warn},
                               {"Skipped: Sync \u00b7 9:30", Tone::plain}}))
        << "pending uploads hide the next meeting's line";
    EXPECT_EQ(block.actions, (std::vector<Action>{Action::retryUploads, Action::unskipMeeting}));
}

// With no uploads pending, the next meeting gets a line unless nextShownInList says it is already
// visible, where a line would name it twice.
TEST(HaloMenuStatus, IdleNamesTheNextMeetingOnlyWhenTheListDoesNot) {
    auto inputs = pairedInputs(MenuBarState::idle);
    inputs.nextMeeting = HaloMenuStatus::MeetingLine{"m-1", "Standup", "10:00", false, false};
    EXPECT_EQ(HaloMenuStatus::make(inputs).lines,
              (std::vector<HaloMenuStatus::Line>{{"Next: Standup \u00b7 10:00", Tone::plain}}));
    inputs.nextShownInList = true;
    EXPECT_TRUE(HaloMenuStatus::make(inputs).lines.empty());
    EXPECT_EQ(HaloMenuStatus::make(inputs).dot, Dot::quiet);
}

// The error equals the text of the diskLow line, so a second line would be a duplicate. The
// dismissal must remain, because the error is still set and needs a way to be cleared.
TEST(HaloMenuStatus, ALastErrorThatRepeatsALineAddsNoLineButStillEndsWithDismiss) {
    auto inputs = pairedInputs(MenuBarState::problem);
    inputs.reasons = {HealthReason::diskLow};
    inputs.lastError = sentence(HealthReason::diskLow);
    const auto block = HaloMenuStatus::make(inputs);
    EXPECT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.actions.back(), Action::dismissError);
}

// Raw names are matched by exact case, so "StopRecording" gives nullopt. The name read back and
// the title shown are separate strings, so rewording a title leaves the names alone.
TEST(HaloMenuStatus, ActionsAndRowsReadBackFromTheirCaseNamesExactly) {
    EXPECT_EQ(fromRawValue<Action>("stopRecording"), Action::stopRecording);
    EXPECT_FALSE(fromRawValue<Action>("StopRecording").has_value());
    EXPECT_EQ(HaloMenuStatus::title(Action::stopRecording), "Stop recording\u2026");
    EXPECT_EQ(fromRawValue<Row>("checkForUpdates"), Row::checkForUpdates);
    EXPECT_EQ(HaloMenuStatus::title(Row::signOut), "Sign out this computer");
}

}  // namespace
}  // namespace ruzovired::testing
