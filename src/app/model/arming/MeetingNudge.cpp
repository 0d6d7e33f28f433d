/*
 * Decides when the promoted meeting's card is due, fills it from the last poll, and acts on the
 * user's answer to it. The shown card is not kept here: each answer reads it back from the model's
 * Halo surface, so the meeting's id has to be taken before that surface is replaced or cleared.
 * What is kept are id sets: an answered meeting gets no candidate again, a dismissed one only when
 * the caller includes dismissals, and a joined one is marked as in the call on its card. Joining
 * also records, and recording may lead to the consent gate, a consent card or an immediate start.
 */
#include "model/arming/MeetingNudge.h"

#include <algorithm>
#include <cctype>

#include "meetings/calls/ConferencingPlatform.h"
#include "model/arming/MeetingNudgeModel.h"

namespace ruzovired {
namespace {

using NudgeInstant = std::chrono::system_clock::time_point;

// `seconds` may be negative or fractional; the cast drops what is finer than the clock's tick.
NudgeInstant nudgeShifted(NudgeInstant at, double seconds) {
    return at + std::chrono::duration_cast<NudgeInstant::duration>(std::chrono::duration<double>(seconds));
}

std::string nudgeLowered(std::string text) {
    // `std::tolower` is undefined for negative values other than EOF, so each byte goes through
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::optional<HaloNudge> MeetingNudge::candidate(Instant now,
                                                 const std::optional<UpcomingMeetingRow>& promoted,
                                                 bool includingDismissed) const {
    if (!model_.healthArmed())
        return std::nullopt;
    if (!promoted || !promoted->startsAt)
        return std::nullopt;
    const std::string& id = promoted->meetingExternalId;
    // `includingDismissed` lifts a dismissal only; an answer holds either way.
    if (answeredIds_.contains(id) || (!includingDismissed && dismissedIds_.contains(id)))
        return std::nullopt;
    // A meeting at 10:00 without an end is due from 09:58:00, when the start is no longer later
    // than now plus 120 seconds, until just before 11:00:00, as the end itself is excluded.
    const Instant windowEnd = promoted->endsAt.value_or(nudgeShifted(*promoted->startsAt, 3600));
    if (*promoted->startsAt > nudgeShifted(now, 120) || now >= windowEnd)
        return std::nullopt;
    return cornerCardModel(id, promoted->title, promoted->startsAt, promoted->endsAt, now);
}

// The card's times are this computer's: the feed's less the poll clock's skew.
HaloNudge MeetingNudge::cornerCardModel(const std::string& meetingExternalId, const std::string& title,
                                        std::optional<Instant> startsAt, std::optional<Instant> endsAt,
                                        Instant now, const RuzoviredMeeting* meeting) const {
    // A meeting the caller passes wins over the polled one; with neither, the card keeps only its
    // id, title, times, join state and user.
    if (!meeting)
        meeting = model_.polledMeeting(meetingExternalId);
    const double skew = model_.pollClockSkew();
    HaloNudge nudge;
    nudge.meetingExternalId = meetingExternalId;
    nudge.title = title;
    // Taken before the skew is removed, so `now` must be on the feed's clock. With a skew of 30, a
    // start at 10:00:00 and now at 09:59:00, this gives 60 while the card's start reads 09:59:30.
    // It turns negative once the meeting has begun.
    if (startsAt)
        nudge.secondsUntilStart = std::chrono::duration<double>(*startsAt - now).count();
    if (startsAt)
        nudge.startsAt = nudgeShifted(*startsAt, -skew);
    if (endsAt)
        nudge.endsAt = nudgeShifted(*endsAt, -skew);
    nudge.hasJoinLink = joinURL(meetingExternalId).has_value();
    nudge.inCall = joinedIds_.contains(meetingExternalId);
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
        nudge.companyName = meeting->companyName ? meeting->companyName : meeting->dealName;
    }
    if (const auto identity = model_.signedInIdentity())
        nudge.userEmail = identity->email;
    // The model counts from the card itself, so the other fields are filled first.
    nudge.openCount = model_.checklistOpenCount(nudge);
    return nudge;
}

std::optional<Url> MeetingNudge::joinURL(const std::string& meetingExternalId) const {
    const auto* meeting = model_.polledMeeting(meetingExternalId);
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

std::optional<HaloNudge> MeetingNudge::cornerCard(const std::string& meetingExternalId) const {
    const auto& surface = model_.haloSurface();
    if (!surface)
        return std::nullopt;
    std::optional<HaloNudge> card;
    if (const auto* nudge = surface->get<HaloNudge>())
        card = *nudge;
    else if (const auto* consent = surface->get<HaloConsent>())
        card = consent->card;
    else if (const auto* countdown = surface->get<HaloCountdown>())
        card = countdown->consent.card;
    // A card shown for another meeting counts as none.
    if (card && card->meetingExternalId == meetingExternalId)
        return card;
    return std::nullopt;
}

// Points into the model's surface, so the result must not be used after `setHaloSurface`.
const HaloNudge* MeetingNudge::shownNudge() const {
    const auto& surface = model_.haloSurface();
    return surface ? surface->get<HaloNudge>() : nullptr;
}

void MeetingNudge::join() {
    const auto* nudge = shownNudge();
    if (!nudge)
        return;
    // Without a usable link nothing opens, yet the recording is still asked for.
    if (const auto url = joinURL(nudge->meetingExternalId))
        model_.openURL(url->string());
    record();
}

// A consent pending for the nudge's meeting is answered on its gate; otherwise the next meeting's
// card asks, and without one the next meeting is committed at once.
void MeetingNudge::record() {
    const auto* nudge = shownNudge();
    const auto& pending = model_.pendingConsent();
    if (nudge && pending && pending->externalId == nudge->meetingExternalId) {
        model_.reopenConsentGate();
        return;
    }
    if (auto consent = model_.nextMeetingConsent()) {
        // The consent card replaces the nudge without marking its meeting answered, since the
        // question is still open.
        model_.setHaloSurface(HaloSurface(std::move(*consent)));
        return;
    }
    // The card is cleared before the start is requested; in the other order a surface set by the
    // start would be wiped.
    answer();
    model_.recordNextMeeting();
}

void MeetingNudge::dismissCard() {
    const auto* nudge = shownNudge();
    if (!nudge)
        return;
    // The id is stored before the surface goes, because `nudge` points into it.
    dismissedIds_.insert(nudge->meetingExternalId);
    model_.setHaloSurface(std::nullopt);
}

// Works for whatever surface carries a meeting id, not just a nudge; without an id the surface is
// still cleared.
void MeetingNudge::answer() {
    const auto& surface = model_.haloSurface();
    if (const auto id = surface ? surface->meetingExternalId() : std::nullopt)
        answeredIds_.insert(*id);
    model_.setHaloSurface(std::nullopt);
}

void MeetingNudge::dismiss() {
    const auto& surface = model_.haloSurface();
    // A running recording keeps its surface and its meeting is not marked answered.
    if (surface && surface->get<HaloRecording>())
        return;
    model_.stopPreRoll();
    answer();
}

}  // namespace ruzovired
