/*
 * Works out which meeting card the Halo may offer and carries out the presses on it.
 * haloNudgeCandidate() applies the time window, haloCornerCardModel() fills the card from the last
 * poll, and nextMeetingRow() picks the meeting that an offer is for. Presses read haloSurface_ and
 * end in a consent card, a committed recording or an empty surface. Two id sets keep a card from
 * returning: an answered meeting gives no candidate at all, a dismissed one only if the caller
 * asks for it.
 */
#include <algorithm>
#include <cctype>

#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "model/MenuBarModel.h"
#include "model/recording/ConsentGate.h"

namespace ruzovired {
namespace {

using NudgeInstant = std::chrono::system_clock::time_point;

// The seconds may be fractional or negative; the cast cuts them to the clock's own resolution.
NudgeInstant nudgeShifted(NudgeInstant at, double seconds) {
    return at + std::chrono::duration_cast<NudgeInstant::duration>(std::chrono::duration<double>(seconds));
}

// Each character is passed as unsigned because tolower() is undefined for negative values other
// than EOF, which bytes above 127 would be where char is signed.
std::string nudgeLowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// From two minutes before the start until the end (an hour after the start without one), while
// the promoted meeting is armed and its card was neither answered nor, unless asked, dismissed.
std::optional<HaloNudge> MenuBarModel::haloNudgeCandidate(Instant now,
                                                          const std::optional<UpcomingMeetingRow>& promoted,
                                                          bool includingDismissed) const {
    if (!deps_.healthRuntime || !deps_.healthRuntime->health()->state().is<RecordingHealthState::Armed>())
        return std::nullopt;
    if (!promoted || !promoted->startsAt)
        return std::nullopt;
    const std::string& id = promoted->meetingExternalId;
    if (haloNudgeAnsweredIds.contains(id) || (!includingDismissed && haloCardDismissedIds.contains(id)))
        return std::nullopt;
    const Instant windowEnd = promoted->endsAt.value_or(nudgeShifted(*promoted->startsAt, 3600));
    // A 10:00 meeting without an end has a window from 9:58 to 11:00. At 9:58:00 the start is not
    // later than now plus 120 seconds, so the card may show; at 11:00:00 it is over.
    if (*promoted->startsAt > nudgeShifted(now, 120) || now >= windowEnd)
        return std::nullopt;
    return haloCornerCardModel(id, promoted->title, promoted->startsAt, promoted->endsAt, now);
}

// The card's times are this computer's: the feed's less the poll clock's skew.
HaloNudge MenuBarModel::haloCornerCardModel(const std::string& meetingExternalId, const std::string& title,
                                            std::optional<Instant> startsAt, std::optional<Instant> endsAt,
                                            Instant now, const RuzoviredMeeting* meeting) const {
    // A caller that already holds the meeting can pass it. Otherwise the last poll is searched,
    // and if the meeting is not there, the fields that depend on it keep their defaults.
    if (!meeting)
        meeting = polledMeeting(meetingExternalId);
    HaloNudge nudge;
    nudge.meetingExternalId = meetingExternalId;
    nudge.title = title;
    // Taken from the unshifted times, so now has to be on the same clock as startsAt. One minute
    // before the start gives 60; after the start the value is negative.
    if (startsAt)
        nudge.secondsUntilStart = std::chrono::duration<double>(*startsAt - now).count();
    // With a skew of 5 seconds, 10:00:05 in the feed becomes 10:00:00 on this computer.
    if (startsAt)
        nudge.startsAt = nudgeShifted(*startsAt, -pollClockSkew_);
    if (endsAt)
        nudge.endsAt = nudgeShifted(*endsAt, -pollClockSkew_);
    // Uses the same lookup as joinFromHaloNudge(), so the card does not promise a link that the
    // press would then not open.
    nudge.hasJoinLink = haloJoinURL(meetingExternalId).has_value();
    nudge.inCall = haloJoinedMeetingIds.contains(meetingExternalId);
    if (meeting) {
        nudge.whispers = meeting->whispers;
        nudge.openItemCount = meeting->openItemCount;
        nudge.openPath = meeting->openPath;
        if (meeting->sourceCalendar) {
            nudge.calendarColorHex = meeting->sourceCalendar->color;
            nudge.calendarName = meeting->sourceCalendar->name;
        }
        nudge.provider = platformForJoinProvider(meeting->joinProvider);
        nudge.lastTimeBrief = meeting->lastTimeBrief;
        nudge.isFirstMeeting = meeting->lastTimeFirstMeeting.value_or(false);
        nudge.attendees = meeting->attendees;
        // The deal's name stands in when the meeting has no company name.
        nudge.companyName = meeting->companyName ? meeting->companyName : meeting->dealName;
    }
    if (const auto identity = signedInIdentity())
        nudge.userEmail = identity->email;
    // Has to stay last, because the checklist counts from the filled card.
    nudge.openCount = checklist_->openCount(nudge);
    return nudge;
}

// Gives an address only if it parses and its scheme is http or https. The scheme is lowered first,
// so HTTPS passes too, while any other scheme counts as no link and is not opened by a join.
std::optional<Url> MenuBarModel::haloJoinURL(const std::string& meetingExternalId) const {
    const auto* meeting = polledMeeting(meetingExternalId);
    if (!meeting || !meeting->conferencingUrl)
        return std::nullopt;
    auto url = Url::parse(*meeting->conferencingUrl);
    if (!url)
        return std::nullopt;
    const std::string scheme = nudgeLowered(url->scheme());
    if (scheme != "https" && scheme != "http")
        return std::nullopt;
    return url;
}

// The card sits at a different depth in each surface: the nudge is the card, a consent holds one,
// and a countdown holds it inside its consent. The copy stays valid after the surface changes. A
// card for another meeting gives nothing.
std::optional<HaloNudge> MenuBarModel::haloCornerCard(const std::string& meetingExternalId) const {
    if (!haloSurface_)
        return std::nullopt;
    std::optional<HaloNudge> card;
    if (const auto* nudge = haloSurface_->get<HaloNudge>())
        card = *nudge;
    else if (const auto* consent = haloSurface_->get<HaloConsent>())
        card = consent->card;
    else if (const auto* countdown = haloSurface_->get<HaloCountdown>())
        card = countdown->consent.card;
    if (card && card->meetingExternalId == meetingExternalId)
        return card;
    return std::nullopt;
}

// The pointer leads into lastPolledMeetings_, so it holds only until that list changes. Use it at
// once and do not keep it.
const RuzoviredMeeting* MenuBarModel::polledMeeting(const std::string& meetingExternalId) const {
    const auto found = std::find_if(
        lastPolledMeetings_.begin(), lastPolledMeetings_.end(),
        [&](const RuzoviredMeeting& meeting) { return meeting.externalId == meetingExternalId; });
    return found == lastPolledMeetings_.end() ? nullptr : &*found;
}

// A stored skip counts as skipped even before the rows are shaped again.
std::optional<UpcomingMeetingRow> MenuBarModel::nextMeetingRow() const {
    auto& decisions = const_cast<MenuBarModel*>(this)->consentDecisions();
    const auto rows = meetings_.rows();
    const auto next = std::find_if(rows.begin(), rows.end(), [&decisions](const UpcomingMeetingRow& row) {
        if (row.isSkipped || row.isRecorded)
            return false;
        const auto decision = decisions.decision(row.meetingExternalId);
        // A meeting without a decision stays eligible, and so does one already agreed to; only a
        // stored skip rules it out.
        return !decision || decision->outcome != ConsentOutcome::skip;
    });
    return next == rows.end() ? std::nullopt : std::optional(*next);
}

void MenuBarModel::joinFromHaloNudge() {
    const auto* nudge = haloSurface_ ? haloSurface_->get<HaloNudge>() : nullptr;
    if (!nudge)
        return;
    // The address is opened before recordFromHaloNudge(), which may replace the surface that nudge
    // points into. Without a usable link nothing opens, but the recording step still follows.
    if (const auto url = haloJoinURL(nudge->meetingExternalId))
        openURL(url->string());
    recordFromHaloNudge();
}

// A consent pending for the nudge's meeting is answered on its gate; otherwise the next meeting's
// card asks, and without one the next meeting is committed at once.
void MenuBarModel::recordFromHaloNudge() {
    const auto* nudge = haloSurface_ ? haloSurface_->get<HaloNudge>() : nullptr;
    if (nudge && pendingConsent_ && pendingConsent_->externalId == nudge->meetingExternalId) {
        consentGate_->setEscapedId(std::nullopt);
        showHaloSurface(HaloSurface(consentGate_->gateCard(*pendingConsent_)),
                        LogEvent::HaloSurfaceReason::gate);
        return;
    }
    const auto next = nextMeetingRow();
    if (const auto consent = next ? consentGate_->offerCard(*next) : std::nullopt) {
        setHaloSurface(HaloSurface(*consent));
        return;
    }
    // The surface is cleared before the commit, so that anything the commit puts on the Halo is
    // not wiped again.
    answerHaloNudge();
    consentGate_->recordNextMeeting(deps_.now(), std::nullopt);
}

void MenuBarModel::dismissHaloMeetingCard() {
    const auto* nudge = haloSurface_ ? haloSurface_->get<HaloNudge>() : nullptr;
    if (!nudge)
        return;
    // The id is stored before the surface is cleared, since nudge points into that surface.
    haloCardDismissedIds.insert(nudge->meetingExternalId);
    setHaloSurface(std::nullopt);
}

void MenuBarModel::answerHaloNudge() {
    // The id has to be read before the surface goes. A surface without a meeting marks nothing as
    // answered but is cleared all the same.
    if (const auto id = haloSurface_ ? haloSurface_->meetingExternalId() : std::nullopt)
        haloNudgeAnsweredIds.insert(*id);
    setHaloSurface(std::nullopt);
}

// Leaves a recording surface alone. Otherwise it stops the pre-roll and marks the meeting as
// answered, so its card does not come back; dismissHaloMeetingCard() marks it only as dismissed,
// which can be undone.
void MenuBarModel::dismissHaloNudge() {
    if (haloSurface_ && haloSurface_->get<HaloRecording>())
        return;
    consentGate_->stopPreRoll();
    answerHaloNudge();
}

}  // namespace ruzovired
