/*
 * Gathers a snapshot of the model for the Halo menu. haloMenuInputs() fills one Inputs value from
 * the meeting rows, the last poll and the model's own state. It calls haloMenuMeetings() to learn
 * whether the next meeting already stands in the list, and menuPremeetingCard() for the card the
 * Halo could show. Two times are in play: the caller's now goes to the list, while the card is
 * judged by this computer's clock corrected to the server's.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "meetings/calls/ConferencingPlatform.h"
#include "model/MenuBarModel.h"
#include "model/arming/MeetingNudge.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "notifications/prompts/MeetingNotificationCopy.h"
#include "settings/UserDefaults.h"
#include "support/JsonNesting.h"

namespace ruzovired {
namespace {

using MeetingLine = HaloMenuStatus::MeetingLine;

// The last value marks an ad-hoc meeting. Lines built from a row set it to false; only the consent
// gate's line works it out from the id.
MeetingLine menuLine(const UpcomingMeetingRow& row, bool willRecord) {
    return {row.meetingExternalId, row.title, row.timeLabel, willRecord, false};
}

bool menuIdIsAdhoc(const std::string& id) {
    return id.starts_with("adhoc-");
}

// An id that no row carries gives the same empty result as no id, so a stale id simply drops out.
// The row is returned as a copy and may outlive the list.
std::optional<UpcomingMeetingRow> menuRowFor(const std::vector<UpcomingMeetingRow>& rows,
                                             const std::optional<std::string>& id) {
    if (!id)
        return std::nullopt;
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& row) {
        return row.meetingExternalId == *id;
    });
    return found == rows.end() ? std::nullopt : std::optional(*found);
}

// Every phase other than picking an organization or registering comes out as waiting for the
// browser. The caller therefore has to make sure that a sign-in is under way, as haloMenuInputs()
// does with signInUnderWay.
SignInView::Phase menuSignInViewPhase(const SignInPhase& phase) {
    if (const auto* pick = std::get_if<SignInPhase::PickOrg>(&phase.value))
        return SignInView::Phase::pickOrg(pick->orgs);
    if (phase.is<SignInPhase::Registering>())
        return SignInView::Phase::registering();
    return SignInView::Phase::waitingForBrowser();
}

}  // namespace

// The card the Halo would show at the server's time, a dismissed one included.
std::optional<HaloMenuStatus::PremeetingCard> MenuBarModel::menuPremeetingCard(Instant serverNow) const {
    const auto nudge = meetingNudge_->candidate(serverNow, nextMeetingRow(), true);
    if (!nudge)
        return std::nullopt;
    // Because a dismissed card is included, the last value says whether it was dismissed, so the
    // menu can tell the two apart.
    return HaloMenuStatus::PremeetingCard{nudge->hasJoinLink, nudge->inCall, nudge->provider,
                                          meetingNudge_->dismissed(nudge->meetingExternalId)};
}

HaloMenuStatus::Inputs MenuBarModel::haloMenuInputs(Instant now) const {
    HaloMenuStatus::Inputs inputs;
    // The armed, next, skipped and consent lines are all looked up in this one copy, so they agree
    // with each other.
    const std::vector<UpcomingMeetingRow> rows = meetings_.rows();
    if (const auto promoted = menuRowFor(rows, promotedMeetingId_))
        inputs.armedMeeting = menuLine(*promoted, promoted->willRecord);
    // Goes by the row's flags alone. nextMeetingRow(), used for the pre-meeting card, also leaves
    // out meetings with a stored skip.
    const auto next = std::find_if(rows.begin(), rows.end(), [](const UpcomingMeetingRow& row) {
        return !row.isSkipped && !row.isRecorded;
    });
    if (next != rows.end())
        inputs.nextMeeting = menuLine(*next, false);
    if (inputs.nextMeeting) {
        const auto sections = haloMenuMeetings(now);
        inputs.nextShownInList = sections.next && sections.next->item.id == inputs.nextMeeting->id;
    }
    // Only the first row counts. Rows of a skipped A and then B give A as skipped and B as next;
    // with B first and A behind it, no skipped meeting is reported.
    if (!rows.empty() && rows.front().isSkipped)
        inputs.skippedMeeting = menuLine(rows.front(), false);

    inputs.isPaused = std::holds_alternative<PanelState::Paused>(panel_.kind);
    inputs.reasons = panel_.reasons();
    inputs.elapsedSeconds = panel_.elapsedSeconds();

    // An ad-hoc recording is not looked up in the poll. For it, and for a meeting that the last
    // poll no longer holds, recordingTitle is left unset.
    if (recordingMeetingId_ && !menuIdIsAdhoc(*recordingMeetingId_)) {
        const auto polled = std::find_if(
            lastPolledMeetings_.begin(), lastPolledMeetings_.end(),
            [&](const RuzoviredMeeting& meeting) { return meeting.externalId == *recordingMeetingId_; });
        if (polled != lastPolledMeetings_.end())
            inputs.recordingTitle = polled->title;
    }

    // Without the hook the pending consent is shown; with it, the hook decides. The meeting may
    // have no row, in which case the title comes from the pending meeting itself and the time
    // label is empty.
    if (pendingConsent_ && (!haloConsentGateCardCanShow || haloConsentGateCardCanShow())) {
        const std::string& id = pendingConsent_->externalId;
        const auto row = menuRowFor(rows, id);
        inputs.consentGate =
            MeetingLine{id, row ? row->title : MeetingNotificationCopy::displayTitle(*pendingConsent_),
                        row ? row->timeLabel : std::string(), false, menuIdIsAdhoc(id)};
    }

    inputs.state = state_;
    inputs.isPaired = isPaired_;
    inputs.sessionExpired = sessionExpired_;
    inputs.hasResidualCredentials = hasResidualCredentials_;
    inputs.lastError = lastError_;
    inputs.pendingUploads = pendingUploads_;
    inputs.sessionIsLive = recordingSession_ && recordingSession_->isRunning();
    inputs.killSwitchOn = killSwitchDisabled_;

    const bool signInUnderWay = signInPhase_.is<SignInPhase::PickOrg>() ||
                                signInPhase_.is<SignInPhase::WaitingForBrowser>() ||
                                signInPhase_.is<SignInPhase::Registering>();
    // Filled only while the sign-in is still going on; once it has ended, the closed card has
    // nothing left to return to.
    if (haloSignInClosedByUser && signInUnderWay)
        inputs.closedSignIn = HaloSignIn{menuSignInViewPhase(signInPhase_),
                                         signIn_->workspaceName(),
                                         std::nullopt,
                                         false,
                                         std::nullopt,
                                         std::nullopt};

    const Instant current = deps_.now();
    // The skew is in seconds and is added to the local time. With a skew of 5, a local 10:00:00 is
    // judged as 10:00:05.
    inputs.premeetingCard = menuPremeetingCard(current + std::chrono::duration_cast<Instant::duration>(
                                                             std::chrono::duration<double>(pollClockSkew())));
    if (pendingAutoStop_) {
        // The deadline is compared with the uncorrected local time. Without a stored deadline the
        // current time takes its place, so deadline and present are the same moment.
        inputs.autoStop = HaloMenuStatus::AutoStop{
            HaloMenuStatus::autoStopReason(pendingAutoStop_->callAppName),
            HaloMenuStatus::autoStopSecondsLeft(pendingAutoStopDeadline_.value_or(current), current)};
    }
    inputs.now = now;
    inputs.settingsPages = grants_->settingsPages();
    return inputs;
}

HaloMenuMeetings::Sections MenuBarModel::haloMenuMeetings(Instant now) const {
    HaloMenuMeetings::Request request;
    // Names are keyed by the meeting's external id; a meeting whose join provider maps to no
    // platform gets no entry.
    for (const RuzoviredMeeting& meeting : lastPolledMeetings_) {
        if (const auto platform = platformForJoinProvider(meeting.joinProvider))
            request.platforms[meeting.externalId] = std::string(displayName(*platform));
    }
    const bool live = recordingSession_ && recordingSession_->isRunning();
    // startingMeetingId_ blocks recording as well, which covers a start that has not yet become a
    // running session.
    request.canRecord = isPaired_ && !killSwitchDisabled_ && !live && !startingMeetingId_;
    request.rows = meetings_.rows();
    request.now = now;
    request.recordingMeetingId = recordingMeetingId_;
    // A promoted id is passed on only if its row is in this request, so the sections are never
    // asked to promote a meeting they were not given.
    if (menuRowFor(request.rows, promotedMeetingId_))
        request.promotedMeetingId = promotedMeetingId_;
    // Without the hook the sections are empty, which also makes nextShownInList false in
    // haloMenuInputs().
    return haloMenuSections ? haloMenuSections(request) : HaloMenuMeetings::Sections{};
}

}  // namespace ruzovired
