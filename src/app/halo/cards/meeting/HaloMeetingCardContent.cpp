/*
 * Turns a surface into the meeting card's value and answers the questions the card asks of it. The
 * factory picks the nudge, the phase and the unplanned-call flags by the surface's kind, and the
 * const methods then derive the main action, the menu rows, the time line and what is visible from
 * those fields alone. The wall clock is not read here: the caller passes the instant. An unplanned
 * call takes its own branch in nearly every decision, because it has no start, no brief and no
 * link to join.
 */
#include "halo/cards/meeting/HaloMeetingCardContent.h"

#include "halo/HaloSurface.h"
#include "halo/cards/shared/HaloCardText.h"
#include "library/MeetingsList.h"

namespace ruzovired {

namespace {

// Captures a copy of the action, so a menu row keeps working after the answers it was built from
// are replaced.
HaloAnswers::Action meetingCardAction(const HaloAnswers::Action& action) {
    return [action] { HaloAnswers::call(action); };
}

}  // namespace

// Tests one kind after another and fills only what that kind knows, so the other fields keep their
// defaults and a nudge or call offer stays Pending. A consent or countdown counts only when it
// carries a card, and a call consent only when it came from an offer. Whatever passes no test
// gives nullopt, which callers must handle.
std::optional<HaloMeetingCardContent> HaloMeetingCardContent::of(const HaloSurface& surface,
                                                                 ZoneCalendar calendar) {
    HaloMeetingCardContent content{.calendar = calendar};
    if (const auto* nudge = surface.get<HaloNudge>()) {
        content.nudge = *nudge;
    } else if (const auto* consent = surface.get<HaloConsent>(); consent && consent->card) {
        content.nudge = *consent->card;
        content.phase = *consent;
    } else if (const auto* countdown = surface.get<HaloCountdown>(); countdown && countdown->consent.card) {
        content.nudge = *countdown->consent.card;
        content.phase = *countdown;
    } else if (const auto* offer = surface.get<HaloCallOffer>()) {
        content.nudge = Texts::offCalendarNudge(offer->platform);
        content.offCalendar = true;
        content.callDuringMeeting = offer->duringMeeting;
    } else if (const auto* call = surface.get<HaloCallConsent>(); call && call->fromOffer) {
        content.nudge = Texts::offCalendarNudge(call->platform);
        content.offCalendar = true;
        content.callDuringMeeting = call->duringMeeting;
        content.phase = *call;
    } else {
        return std::nullopt;
    }
    return content;
}

HaloMeetingCardTexts::Primary HaloMeetingCardContent::primary() const {
    if (offCalendar) {
        // The join link is not consulted here, so an unplanned call is recorded in place and never
        // joined. A known platform only changes the title.
        return {nudge.provider ? "Record now" : "Record", std::nullopt, Texts::Icon::dot, false};
    }
    return Texts::primary(nudge.hasJoinLink, nudge.inCall, nudge.provider);
}

std::vector<HaloMeetingCardTexts::MenuEntry> HaloMeetingCardContent::menuEntries(
    const HaloAnswers& answers) const {
    if (offCalendar) {
        return Texts::offCalendarMenu(meetingCardAction(answers.onSkip),
                                      meetingCardAction(answers.onOpenOrvik),
                                      meetingCardAction(answers.onNotificationSettings));
    }
    std::vector<Texts::MenuEntry> entries{
        {"Don't record this meeting", std::nullopt, meetingCardAction(answers.onSkip), false},
        Texts::MenuEntry::separator(),
        {"Open Orvik", std::nullopt, meetingCardAction(answers.onOpenOrvik), false},
        {"Notification settings\u2026", std::nullopt, meetingCardAction(answers.onNotificationSettings),
         false}};
    // The same condition under which the main action joins: with a link and not yet in the call.
    // Only then does recording without joining differ from the main action and earn its own row.
    if (nudge.hasJoinLink && !nudge.inCall) {
        entries.push_back(Texts::MenuEntry::separator());
        entries.push_back({Texts::recordOnlyTitle(nudge.provider), "In the room, or joined from your phone",
                           meetingCardAction(answers.onRecordOnly), false});
    }
    return entries;
}

bool HaloMeetingCardContent::hasBriefContent() const {
    // Being a first meeting is not enough: without an attendee line there would be nothing to
    // list, so the brief stays away.
    return nudge.lastTimeBrief.has_value() ||
           (nudge.isFirstMeeting && HaloCardText::attendeeLine(nudge.attendees, nudge.userEmail).has_value());
}

bool HaloMeetingCardContent::dwellHasBrief() const {
    return isPending() && !offCalendar && hasBriefContent();
}

bool HaloMeetingCardContent::showsBrief(bool dwellOpen) const {
    if (!isPending() || offCalendar) {
        return false;
    }
    // Comes before the content check, since a brief still loading has no content yet. The
    // placeholder therefore shows without the dwell being open.
    if (briefLoading) {
        return true;
    }
    if (!hasBriefContent()) {
        return false;
    }
    return forceBrief || dwellOpen;
}

bool HaloMeetingCardContent::showsCloseButton(bool hovered) const {
    return isPending() && !offCalendar && (forceHover || hovered);
}

HaloMeetingCardContent::MetaLine HaloMeetingCardContent::metaLine(Instant at) const {
    if (offCalendar) {
        // With no platform, or during another meeting, the default MetaLine is returned, whose
        // shown is false.
        if (nudge.provider && !callDuringMeeting) {
            return {true, "", "Not on your calendar", false};
        }
        return {};
    }
    // A real start wins and is measured against the given instant: a start 90 seconds after it
    // gives 90, which reads "in 2m". Without one the stored count is used, and the line is the
    // same for every instant.
    const double seconds =
        nudge.startsAt
            ? std::chrono::duration_cast<std::chrono::duration<double>>(*nudge.startsAt - at).count()
            : nudge.secondsUntilStart;
    const auto when = Texts::when(seconds);
    std::string prefix;
    if (nudge.startsAt) {
        prefix = MeetingsList::timeRange(*nudge.startsAt, nudge.endsAt, calendar) + " \u00B7 ";
    }
    return {true, prefix, when.text, when.isDue};
}

std::optional<std::int64_t> HaloMeetingCardContent::countdownRemaining() const {
    if (const auto* countdown = std::get_if<HaloCountdown>(&phase)) {
        return countdown->remaining;
    }
    return std::nullopt;
}

std::string HaloMeetingCardContent::primaryLabel() const {
    const auto action = primary();
    return action.detail ? action.title + ", " + *action.detail : action.title;
}

}  // namespace ruzovired
