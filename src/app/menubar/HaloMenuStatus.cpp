/*
 * Turns one snapshot of inputs into the status menu's block by plain branching, without reading a
 * clock or a live model. HaloMenuStatus::make first gets a base block from haloMenuBaseBlock,
 * where the first matching condition wins: unpaired, kill switch, pending auto-stop, recording,
 * expired session, problem, armed, then idle. Small helpers append upload and notification lines
 * together with the actions that go with them. Afterwards make layers on what can coincide with a
 * base block: a consent gate, an unfinished sign-in and the last error. The order of pushes is the
 * order of lines and actions in the result, so moving a call changes the block.
 */
#include "menubar/HaloMenuStatus.h"

#include <algorithm>
#include <cmath>

#include "auth/PairingState.h"
#include "auth/SignOutCopy.h"
#include "consent/DisclosureText.h"
#include "halo/cards/meeting/HaloMeetingCardTexts.h"
#include "halo/signin/HaloSignInView.h"
#include "notifications/rows/UpcomingMeetings.h"
#include "support/Text.h"
#include "upload/PendingUploadCopy.h"

namespace ruzovired {

namespace {

using Action = HaloMenuStatus::Action;
using Row = HaloMenuStatus::Row;
using Tone = HaloMenuStatus::Tone;
using Dot = HaloMenuStatus::Dot;

std::string haloStatusSentence(HealthReason reason) {
    return std::string(userFacingSentence(reason));
}

std::string haloStatusMeetingText(const HaloMenuStatus::MeetingLine& line) {
    return line.title + " \u00b7 " + line.time;
}

// True only when settingsURL finds a page for the reason, so a settings action is never added for
// a reason without one. Which pages exist comes from the inputs, so the same reason can give
// different actions on two desktops.
bool haloStatusHasPage(HealthReason reason, const HaloMenuStatus::Inputs& inputs) {
    return HaloMenuStatus::settingsURL(reason, inputs.settingsPages).has_value();
}

HaloMenuStatus haloStatusBlock(Dot dot, std::string headline, std::vector<Row> rows) {
    HaloMenuStatus block;
    block.dot = dot;
    block.headline = std::move(headline);
    block.rows = std::move(rows);
    return block;
}

// Appends nothing when no upload is queued or failed. Otherwise the first line counts both kinds:
// 3 queued and 1 failed give a line for 4, then a warning for the 1 failed and a retry action.
// With none failed, a plain qualifier takes the place of the warning, and only that qualifier
// depends on sessionExpired.
void haloMenuAddUploads(HaloMenuStatus& block, const HaloMenuStatus::Inputs& inputs, bool sessionExpired) {
    const auto& uploads = inputs.pendingUploads;
    const std::int64_t pending = uploads.queued + uploads.failed;
    if (pending < 1)
        return;
    block.lines.push_back(
        {PendingUploadCopy::line(pending, uploads.oldestFinalizedAt, inputs.now), Tone::plain});
    if (uploads.failed >= 1) {
        block.lines.push_back({PendingUploadCopy::failedMenuLine(uploads.failed), Tone::warn});
        block.actions.push_back(Action::retryUploads);
    } else {
        block.lines.push_back({PendingUploadCopy::qualifier(uploads, sessionExpired), Tone::plain});
    }
}

// Adds the notification warning and its action when that reason is in the list. behindFirst skips
// the front reason because the caller has already written its sentence: with only the notification
// reason in the list nothing is added here, while a microphone reason followed by the notification
// one yields both lines. The end check keeps the iterator valid for an empty list.
void haloMenuAddNotificationsOff(HaloMenuStatus& block, const HaloMenuStatus::Inputs& inputs,
                                 bool behindFirst) {
    auto from = inputs.reasons.begin();
    if (behindFirst && from != inputs.reasons.end())
        ++from;
    if (std::find(from, inputs.reasons.end(), HealthReason::notificationPermissionMissing) ==
        inputs.reasons.end())
        return;
    block.lines.push_back({haloStatusSentence(HealthReason::notificationPermissionMissing), Tone::warn});
    block.actions.push_back(Action::openNotificationSettings);
}

// Offers only the update and quit rows, and hides the identity in both branches. Without a closed
// sign-in the block starts one, and leftover credentials swap the short disclosure claim for the
// start-over text and action. With a closed sign-in it offers to finish that one instead.
HaloMenuStatus haloMenuNotSignedIn(const HaloMenuStatus::Inputs& inputs) {
    const std::vector<Row> rows{Row::checkForUpdates, Row::quit};
    if (!inputs.closedSignIn) {
        auto block = haloStatusBlock(Dot::quiet, "Not signed in", rows);
        block.lines.push_back({haloStatusSentence(HealthReason::notPaired), Tone::plain});
        block.actions.push_back(Action::signIn);
        if (inputs.hasResidualCredentials) {
            block.lines.push_back({std::string(SignOutCopy::startOverBody), Tone::plain});
            block.actions.push_back(Action::startOver);
        } else {
            block.claim = std::string(DisclosureText::shortForm);
        }
        block.showsIdentity = false;
        return block;
    }
    auto block = haloStatusBlock(Dot::accent, "Not signed in", rows);
    block.lines.push_back(
        {HaloSignInView::phaseLine(*inputs.closedSignIn, false).value_or("Choose a workspace"), Tone::plain});
    block.actions.push_back(Action::finishSigningIn);
    // Reopening and cancelling are offered only while the sign-in waits for the browser; in the
    // other phases finishing is the sole action.
    if (inputs.closedSignIn->phase.kind() == SignInView::Phase::Kind::waitingForBrowser) {
        block.actions.push_back(Action::reopenSignIn);
        block.actions.push_back(Action::cancelSignIn);
    }
    block.showsIdentity = false;
    return block;
}

// Health reasons turn the dot from ok to warn but do not replace the block, and only the first one
// gets a line. This branch is chosen before the expired-session one, so the expired session has to
// be offered here as an extra action or it would not show while recording.
HaloMenuStatus haloMenuRecordingBlock(const HaloMenuStatus::Inputs& inputs) {
    auto block =
        haloStatusBlock(inputs.reasons.empty() ? Dot::ok : Dot::warn, "Recording", HaloMenuStatus::allRows());
    block.actions.push_back(Action::stopRecording);
    if (!inputs.reasons.empty()) {
        block.lines.push_back({haloStatusSentence(inputs.reasons.front()), Tone::warn});
        if (haloStatusHasPage(inputs.reasons.front(), inputs))
            block.actions.push_back(Action::openSystemSettings);
    }
    if (inputs.sessionExpired)
        block.actions.push_back(Action::signInAgain);
    block.recordingTitle = inputs.recordingTitle;
    // The start is worked back from the elapsed count, so a view can derive the time from any
    // later instant. With 65 seconds elapsed the start is 65 seconds before now; a missing count
    // starts the clock at zero.
    block.clockStartedAt = inputs.now - std::chrono::seconds(inputs.elapsedSeconds.value_or(0));
    block.clockTicks = !inputs.isPaused;
    block.showsStandingDisclosure = true;
    return block;
}

// Builds the actions for a pre-meeting card, overriding the generic titles through actionTitles.
// The detail is joined to the primary title only when the primary action joins the call. Recording
// without joining is a separate choice only while there is a link and the user is not yet in the
// call, and a dismissed card can be brought back.
void haloMenuArmedCardVariant(HaloMenuStatus& block, const HaloMenuStatus::PremeetingCard& card) {
    const auto primary = HaloMeetingCardTexts::primary(card.hasJoinLink, card.inCall, card.provider);
    std::string title = primary.title;
    if (primary.joins && primary.detail)
        title += " " + *primary.detail;
    block.actions.push_back(Action::cardPrimary);
    block.actionTitles[Action::cardPrimary] = title;
    block.actions.push_back(Action::skipMeeting);
    if (card.hasJoinLink && !card.inCall) {
        block.actions.push_back(Action::recordWithoutJoining);
        block.actionTitles[Action::recordWithoutJoining] =
            HaloMeetingCardTexts::recordOnlyTitle(card.provider);
    }
    if (card.dismissed)
        block.actions.push_back(Action::showCardAgain);
}

HaloMenuStatus haloMenuArmedBlock(const HaloMenuStatus::Inputs& inputs) {
    auto block = haloStatusBlock(Dot::accent, "Meeting starting soon", HaloMenuStatus::allRows());
    const auto& armed = inputs.armedMeeting;
    // The card's actions apply unless an armed meeting is already set to record; in that case its
    // own line with the will-record chip and the single skip action are used. The card branch
    // writes no meeting line, only the first health reason if there is one.
    if (inputs.premeetingCard && (!armed || !armed->willRecord)) {
        if (!inputs.reasons.empty())
            block.lines.push_back({haloStatusSentence(inputs.reasons.front()), Tone::warn});
        haloMenuArmedCardVariant(block, *inputs.premeetingCard);
    } else if (armed) {
        if (armed->willRecord) {
            block.lines.push_back(
                {haloStatusMeetingText(*armed) + " \u00b7 " + std::string(UpcomingMeetings::willRecordChip),
                 Tone::plain});
            block.actions = {Action::skipMeeting};
        } else {
            block.lines.push_back({haloStatusMeetingText(*armed), Tone::plain});
            block.actions = {Action::recordMeeting, Action::skipMeeting};
        }
        if (!inputs.reasons.empty())
            block.lines.push_back({haloStatusSentence(inputs.reasons.front()), Tone::warn});
    }
    // The flag can be a constant false here, as in the idle and problem blocks, because
    // haloMenuBaseBlock returns for an expired session before it reaches any of them.
    haloMenuAddUploads(block, inputs, false);
    return block;
}

// The fallback when no earlier state matched. The dot warns only for failed uploads or missing
// notification permission; other reasons in the list do not affect this block.
HaloMenuStatus haloMenuIdleBlock(const HaloMenuStatus::Inputs& inputs) {
    const bool notificationsOff =
        std::find(inputs.reasons.begin(), inputs.reasons.end(),
                  HealthReason::notificationPermissionMissing) != inputs.reasons.end();
    auto block =
        haloStatusBlock(inputs.pendingUploads.failed > 0 || notificationsOff ? Dot::warn : Dot::quiet,
                        "Ready to record", HaloMenuStatus::allRows());
    // The next meeting gets a line only if no upload is pending and the menu's list does not
    // already show it, which keeps the block short and avoids naming the meeting twice.
    if (inputs.pendingUploads.queued + inputs.pendingUploads.failed == 0 && !inputs.nextShownInList &&
        inputs.nextMeeting)
        block.lines.push_back({"Next: " + haloStatusMeetingText(*inputs.nextMeeting), Tone::plain});
    haloMenuAddNotificationsOff(block, inputs, false);
    haloMenuAddUploads(block, inputs, false);
    if (inputs.skippedMeeting) {
        block.lines.push_back({"Skipped: " + haloStatusMeetingText(*inputs.skippedMeeting), Tone::plain});
        block.actions.push_back(Action::unskipMeeting);
    }
    return block;
}

// The order of these checks is the priority between states that can hold at once. Each branch
// returns, so a new state must be placed according to what it should override.
HaloMenuStatus haloMenuBaseBlock(const HaloMenuStatus::Inputs& inputs) {
    if (!inputs.isPaired)
        return haloMenuNotSignedIn(inputs);
    // Either the state or the separate flag is enough, and both outrank a live recording. The
    // record row stays in the menu but is disabled. The expired-session check comes later, so the
    // real flag is passed on to the upload lines.
    if (inputs.state == MenuBarState::killSwitch || inputs.killSwitchOn) {
        auto block =
            haloStatusBlock(Dot::risk, "Recording is off for your workspace", HaloMenuStatus::allRows());
        block.lines.push_back({haloStatusSentence(HealthReason::recordingDisabledByOrg), Tone::plain});
        block.disabledRows.insert(Row::recordNow);
        haloMenuAddUploads(block, inputs, inputs.sessionExpired);
        return block;
    }
    // Must precede the recording check: with the session still live during the countdown, the
    // recording block would otherwise win and the undo action would not appear. The seconds are
    // baked into the title, for example "Undo: keep recording (5s)", so a fresh count needs a
    // fresh block.
    if (inputs.autoStop) {
        auto block = haloStatusBlock(Dot::quiet, "Recording stopped \u00b7 " + inputs.autoStop->reason,
                                     HaloMenuStatus::allRows());
        if (inputs.recordingTitle)
            block.lines.push_back({*inputs.recordingTitle, Tone::plain});
        block.actions.push_back(Action::undoAutoStop);
        block.actionTitles[Action::undoAutoStop] =
            "Undo: keep recording (" + std::to_string(inputs.autoStop->secondsLeft) + "s)";
        return block;
    }
    // A live session counts as recording even when the state says something else, such as a
    // problem, so the stop action stays available.
    if (inputs.state == MenuBarState::recording || inputs.sessionIsLive)
        return haloMenuRecordingBlock(inputs);
    if (inputs.sessionExpired) {
        auto block = haloStatusBlock(Dot::warn, "Needs attention", HaloMenuStatus::allRows());
        block.lines.push_back({haloStatusSentence(HealthReason::repairRequired), Tone::warn});
        // Pending uploads only add the blocked note here, without a count or retry action; signing
        // in again is the one action this branch gives.
        if (inputs.pendingUploads.queued + inputs.pendingUploads.failed >= 1)
            block.lines.push_back({std::string(PendingUploadCopy::blockedQualifier), Tone::plain});
        block.actions.push_back(Action::signInAgain);
        return block;
    }
    if (inputs.state == MenuBarState::problem) {
        auto block = haloStatusBlock(Dot::warn, "Needs attention", HaloMenuStatus::allRows());
        if (!inputs.reasons.empty()) {
            block.lines.push_back({haloStatusSentence(inputs.reasons.front()), Tone::warn});
            if (haloStatusHasPage(inputs.reasons.front(), inputs))
                block.actions.push_back(Action::openSystemSettings);
        }
        // The front reason was written just above, so the search starts behind it to avoid
        // repeating the notification sentence.
        haloMenuAddNotificationsOff(block, inputs, true);
        haloMenuAddUploads(block, inputs, false);
        return block;
    }
    if (inputs.state == MenuBarState::armed)
        return haloMenuArmedBlock(inputs);
    return haloMenuIdleBlock(inputs);
}

// Rewrites a finished base block so that answering the gate is the first action. The other record,
// skip and card actions are removed because they would compete with that answer; unrelated ones
// such as retrying uploads or stopping a recording stay. An ad hoc gate adds no meeting line.
void haloMenuAdjustForConsentGate(HaloMenuStatus& block, const HaloMenuStatus::MeetingLine& gate) {
    std::erase_if(block.actions, [](Action action) {
        return action == Action::recordMeeting || action == Action::skipMeeting ||
               action == Action::cardPrimary || action == Action::recordWithoutJoining ||
               action == Action::showCardAgain;
    });
    block.actions.insert(block.actions.begin(), Action::answerConsentGate);
    if (gate.isAdhoc)
        return;
    const std::string text = gate.time.empty() ? gate.title : haloStatusMeetingText(gate);
    // A prefix match is used because an armed line may carry a suffix: "Standup · 10:00" is found
    // in "Standup · 10:00 · " plus the chip, so it is not added again. A gate without a time is
    // compared by title alone.
    const bool shown =
        std::any_of(block.lines.begin(), block.lines.end(),
                    [&](const HaloMenuStatus::Line& line) { return line.text.starts_with(text); });
    if (!shown)
        block.lines.insert(block.lines.begin(), {text, Tone::plain});
}

}  // namespace

// Built once on first use and returned by reference; blocks store their own copy, so changing a
// block's rows leaves this default order intact.
const std::vector<HaloMenuStatus::Row>& HaloMenuStatus::allRows() {
    static const std::vector<Row> rows{Row::openOrvik,       Row::meetings, Row::recordNow, Row::settings,
                                       Row::checkForUpdates, Row::signOut,  Row::quit};
    return rows;
}

// The overlays run in a fixed order. The gate's action is put in front first and the unfinished
// sign-in in front of that, so with both present finishing the sign-in leads.
HaloMenuStatus HaloMenuStatus::make(const Inputs& inputs) {
    auto block = haloMenuBaseBlock(inputs);
    if (inputs.consentGate && inputs.isPaired)
        haloMenuAdjustForConsentGate(block, *inputs.consentGate);
    // Limited to paired inputs because the unpaired block already contains this action, and it
    // would otherwise appear twice.
    if (inputs.closedSignIn && inputs.isPaired)
        block.actions.insert(block.actions.begin(), Action::finishSigningIn);
    if (inputs.lastError) {
        // An error whose exact text is already a line is not repeated, but the dismiss action is
        // added either way so that it can still be cleared.
        const bool shown = std::any_of(block.lines.begin(), block.lines.end(),
                                       [&](const Line& line) { return line.text == *inputs.lastError; });
        if (!shown)
            block.lines.push_back({*inputs.lastError, Tone::warn});
        block.actions.push_back(Action::dismissError);
    }
    return block;
}

std::optional<SettingsLauncher> HaloMenuStatus::settingsURL(HealthReason reason, const SettingsPages& pages) {
    switch (reason) {
        case HealthReason::micPermissionMissing:
        case HealthReason::audioCapturePermissionMissing:
            return pages.sound;
        case HealthReason::notificationPermissionMissing:
            return pages.notifications;
        default:
            return std::nullopt;
    }
}

// Two actions share "Record this meeting", so callers must tell actions apart by value and not by
// title. The card and undo titles are fallbacks for the fuller ones a block puts in actionTitles.
// The switch has no default, which lets compilers warn about an unhandled enumerator; the empty
// string covers values outside the enum.
std::string HaloMenuStatus::title(Action action) {
    switch (action) {
        case Action::recordMeeting:
        case Action::answerConsentGate:
            return "Record this meeting";
        case Action::skipMeeting:
            return "Don't record";
        case Action::unskipMeeting:
            return "Record it after all";
        case Action::stopRecording:
            return "Stop recording\u2026";
        case Action::openSystemSettings:
            return "Open Settings";
        case Action::signIn:
            return "Sign in with browser";
        case Action::signInAgain:
            return std::string(repairCTATitle);
        case Action::finishSigningIn:
            return "Finish signing in";
        case Action::reopenSignIn:
            return "Sign in again";
        case Action::cancelSignIn:
            return std::string(SignOutCopy::cancelAction);
        case Action::startOver:
            return std::string(SignOutCopy::startOverAction);
        case Action::retryUploads:
            return "Retry uploads";
        case Action::dismissError:
            return "Dismiss";
        case Action::openNotificationSettings:
            return "Open notification settings";
        case Action::cardPrimary:
            return "Record";
        case Action::recordWithoutJoining:
            return "Record without opening the link";
        case Action::showCardAgain:
            return "Show the card again";
        case Action::undoAutoStop:
            return "Undo: keep recording";
    }
    return {};
}

std::string HaloMenuStatus::title(Row row) {
    switch (row) {
        case Row::openOrvik:
            return "Open Orvik";
        case Row::meetings:
            return "Meetings\u2026";
        case Row::recordNow:
            return "Record now";
        case Row::settings:
            return "Settings\u2026";
        case Row::checkForUpdates:
            return "Check for updates\u2026";
        case Row::signOut:
            return std::string(SignOutCopy::menuItemTitle);
        case Row::quit:
            return "Quit";
    }
    return {};
}

// The name is trimmed before the test, so a name made only of spaces reads "Meeting ended", the
// same as no name.
std::string HaloMenuStatus::autoStopReason(const std::optional<std::string>& callAppName) {
    const std::string name = callAppName ? trimWhitespace(*callAppName) : std::string();
    return name.empty() ? "Meeting ended" : name + " call ended";
}

// Rounding up keeps a second on display until it has fully passed: 4.2 seconds left gives 5, and 0
// appears only at the deadline or after it. A deadline 3 seconds past gives -3, which is clamped
// to 0.
int HaloMenuStatus::autoStopSecondsLeft(Instant deadline, Instant now) {
    const double seconds = std::chrono::duration<double>(deadline - now).count();
    const double whole = std::ceil(seconds);
    return whole < 0 ? 0 : static_cast<int>(whole);
}

}  // namespace ruzovired
