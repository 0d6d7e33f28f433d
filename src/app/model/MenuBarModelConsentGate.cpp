/*
 * Puts the meeting that waits for consent on the Halo surface as a card, and turns the answer
 * given there into a recording, a countdown or a skip. A card with answersConsentGate set speaks
 * for pendingConsent_ and is confirmed directly; other cards start a repeating countdown whose
 * last tick commits the recording. The card or countdown lives in haloSurface_, and time can pass
 * between showing and answering, so the handlers compare its meeting id with the present state
 * before they start a recording. Confirming is posted to the main loop and ends in confirmConsent,
 * which clears pendingConsent_ before the start.
 */
#include <algorithm>

#include "meetings/calls/ConferencingPlatform.h"
#include "model/MenuBarModel.h"
#include "notifications/prompts/MeetingNotificationCopy.h"

namespace ruzovired {
namespace {

constexpr const char* gateKillSwitchSentence =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";
constexpr const char* gateBusySentence = "Already recording \u2014 stop the current recording first.";

// Null both when no surface is up and when the surface is of another kind. The result belongs to
// the surface, so copy what is needed from it before calling setHaloSurface.
const HaloConsent* gateShownConsent(const std::optional<HaloSurface>& surface) {
    return surface ? surface->get<HaloConsent>() : nullptr;
}

}  // namespace

bool MenuBarModel::chosenMeetingIsStillOnOffer(const std::string& meetingExternalId) const {
    const auto rows = meetings_.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& candidate) {
        return candidate.meetingExternalId == meetingExternalId;
    });
    // Either sign of a recording takes the meeting off offer: the row's own flag or the set of
    // recorded ids. A meeting that has left the rows is off offer too.
    return row != rows.end() && !row->isRecorded && !recordedMeetingIds_.contains(meetingExternalId);
}

HaloConsent MenuBarModel::haloConsentCard(const RuzoviredMeeting& pending) const {
    HaloConsent card;
    card.meetingExternalId = pending.externalId;
    card.title = MeetingNotificationCopy::displayTitle(pending);
    card.startsAt = pending.startsAt;
    card.endsAt = pending.endsAt;
    card.attendees = pending.attendees;
    card.identity = signedInIdentity();
    card.platform = platformForJoinProvider(pending.joinProvider);
    card.answersConsentGate = true;
    card.attendeeSetHash = pending.attendeeSetHash;
    // A corner card already held for this meeting wins; one is built from the meeting's own data
    // only when there is none.
    card.card = haloCornerCard(pending.externalId);
    if (!card.card)
        card.card = haloCornerCardModel(pending.externalId, card.title, pending.startsAt, pending.endsAt,
                                        pollClockNow(), &pending);
    return card;
}

// Reuses the gate's card but clears answersConsentGate, which is what sends it through the
// countdown in recordFromHaloConsent instead of confirming at once. A row whose meeting is not
// among the polled ones gets no card.
std::optional<HaloConsent> MenuBarModel::haloConsent(const UpcomingMeetingRow& row) const {
    const auto* meeting = polledMeeting(row.meetingExternalId);
    if (!meeting)
        return std::nullopt;
    HaloConsent card = haloConsentCard(*meeting);
    card.title = row.title;
    card.answersConsentGate = false;
    // Looked up again because haloConsentCard may have built its fallback with the display title,
    // while this card must carry the row's title.
    card.card = haloCornerCard(meeting->externalId);
    if (!card.card)
        card.card = haloCornerCardModel(meeting->externalId, row.title, meeting->startsAt, meeting->endsAt,
                                        pollClockNow(), meeting);
    return card;
}

// The escape is forgotten once another meeting (or none) is pending.
void MenuBarModel::pendingConsentDidChange() {
    // With "a" escaped, a pending "a" keeps the escape, while a pending "b" or none clears it.
    if (!pendingConsent_ || haloConsentGateEscapedId != pendingConsent_->externalId)
        haloConsentGateEscapedId.reset();
    syncHaloConsentGate();
}

void MenuBarModel::syncHaloConsentGate() {
    const HaloConsent* shown = gateShownConsent(haloSurface_);
    // With nothing pending only a gate card is taken down; a countdown, a nudge or an ordinary
    // card stays.
    if (!pendingConsent_) {
        if (shown && shown->answersConsentGate)
            setHaloSurface(std::nullopt);
        return;
    }
    const std::string& id = pendingConsent_->externalId;
    // A nudge about the same meeting is left in place rather than covered by the gate.
    if (const auto* nudge = haloSurface_ ? haloSurface_->get<HaloNudge>() : nullptr;
        nudge && nudge->meetingExternalId == id)
        return;
    HaloConsent gate = haloConsentCard(*pendingConsent_);
    if (shown && *shown == gate)
        return;
    // An ordinary card for the same meeting turns into the gate in place. haloConsentCard does not
    // fill joinedOn, so it is carried over here or it would be lost.
    if (shown && !shown->answersConsentGate && shown->meetingExternalId == id) {
        gate.joinedOn = shown->joinedOn;
        setHaloSurface(HaloSurface(std::move(gate)));
        return;
    }
    // When the present surface may not be replaced, pendingConsent_ stays set, so a later sync can
    // still show the gate.
    if (HaloSurface::consentGateMayReplace(haloSurface_))
        showHaloSurface(HaloSurface(std::move(gate)), LogEvent::HaloSurfaceReason::gate);
}

// True means that the gate for the expected meeting is up or has just been shown. A gate already
// showing is left untouched, including any refusal on it.
bool MenuBarModel::reopenHaloConsentGate(const std::string& expecting) {
    if (!pendingConsent_ || pendingConsent_->externalId != expecting)
        return false;
    if (const HaloConsent* shown = gateShownConsent(haloSurface_);
        shown && shown->answersConsentGate && shown->meetingExternalId == expecting)
        return true;
    if (!HaloSurface::consentGateMayReplace(haloSurface_))
        return false;
    haloConsentGateEscapedId.reset();
    showHaloSurface(HaloSurface(haloConsentCard(*pendingConsent_)), LogEvent::HaloSurfaceReason::gate);
    return true;
}

void MenuBarModel::closeHaloConsentGate() {
    const HaloConsent* shown = gateShownConsent(haloSurface_);
    if (!shown || !shown->answersConsentGate)
        return;
    // pendingConsent_ is not cleared, so closing the gate leaves the question unanswered and
    // reopenHaloConsentGate can show it again. The id must be read before the surface is cleared.
    haloConsentGateEscapedId = shown->meetingExternalId;
    setHaloSurface(std::nullopt);
}

// The gate confirms at once (or shows why it cannot); any other card counts down first.
void MenuBarModel::recordFromHaloConsent(Instant now) {
    const HaloConsent* shown = gateShownConsent(haloSurface_);
    if (!shown)
        return;
    // Worked on as a copy, because the calls below replace the surface that shown points into.
    HaloConsent card = *shown;
    if (card.answersConsentGate) {
        // The question was answered or replaced while the card was up, so there is nothing left to
        // confirm.
        if (!pendingConsent_ || pendingConsent_->externalId != card.meetingExternalId) {
            setHaloSurface(std::nullopt);
            return;
        }
        std::optional<std::string> refusal;
        // The kill switch is tested first and hides the busy message. Only another meeting's start
        // counts as busy: with "a" starting, a card for "a" passes and one for "b" is refused.
        if (killSwitchDisabled_)
            refusal = gateKillSwitchSentence;
        else if (startingMeetingId_ && *startingMeetingId_ != card.meetingExternalId)
            refusal = gateBusySentence;
        if (refusal) {
            card.refusal = refusal;
            setHaloSurface(HaloSurface(std::move(card)));
            setLastError(refusal);
            return;
        }
        // The id travels along as the expected meeting, so if another one is pending by the time
        // this runs, confirmConsent returns without starting it.
        postToMain([id = card.meetingExternalId](MenuBarModel& model) { model.confirmConsent(id); });
        return;
    }
    const auto next = nextMeetingRow();
    // A card chosen from the menu may be for any row still on offer; any other card must still be
    // for the next meeting.
    const bool onOffer = card.chosenFromMenu ? chosenMeetingIsStillOnOffer(card.meetingExternalId)
                                             : next && next->meetingExternalId == card.meetingExternalId;
    if (!onOffer) {
        setHaloSurface(std::nullopt);
        return;
    }
    setHaloSurface(HaloSurface(HaloCountdown{std::move(card), haloPreRollCount, now}));
    startHaloPreRoll();
}

void MenuBarModel::skipFromHaloConsent() {
    const HaloConsent* shown = gateShownConsent(haloSurface_);
    if (shown && shown->chosenFromMenu) {
        // Copied so that the id stays valid whatever answerHaloNudge does to the surface.
        const std::string id = shown->meetingExternalId;
        answerHaloNudge();
        if (const auto* meeting = polledMeeting(id))
            decisions_->skipMeeting(*meeting);
        return;
    }
    if (shown && shown->answersConsentGate) {
        if (pendingConsent_ && pendingConsent_->externalId == shown->meetingExternalId)
            decisions_->skipConsent();
        else
            setHaloSurface(std::nullopt);
        return;
    }
    // Also reached when no consent card is showing; the skip then applies to the next meeting.
    answerHaloNudge();
    skipNextMeeting();
}

// Without an expected id, whichever meeting is pending is confirmed.
void MenuBarModel::confirmConsent(const std::optional<std::string>& expecting) {
    if (!pendingConsent_ || (expecting && *expecting != pendingConsent_->externalId))
        return;
    if (killSwitchDisabled_) {
        setPendingConsent(std::nullopt);
        setLastError(std::string(gateKillSwitchSentence));
        return;
    }
    // The pending meeting is kept here, unlike under the kill switch, so it can be confirmed once
    // the other start is over.
    if (startingMeetingId_ && *startingMeetingId_ != pendingConsent_->externalId)
        return;
    // The copy is needed because the next line empties the optional it comes from.
    const RuzoviredMeeting meeting = *pendingConsent_;
    setPendingConsent(std::nullopt);
    if (meeting.externalId.starts_with("adhoc-")) {
        mintAdhocAndStart(meeting);
        return;
    }
    mintAndStart(meeting, currentDisclosureTextVersion, deps_.now(), true);
}

void MenuBarModel::startHaloPreRoll() {
    // Ends any earlier timer first; two running at once would count down twice as fast.
    stopHaloPreRoll();
    if (!deps_.scheduleRepeating)
        return;
    QPointer<MenuBarModel> self(this);
    // The timer may fire after the model is gone, hence the guarded pointer.
    cancelHaloPreRoll_ = deps_.scheduleRepeating(haloPreRollTickSeconds, [self] {
        if (self)
            self->postToMain([](MenuBarModel& model) { model.tickHaloPreRoll(); });
    });
}

void MenuBarModel::stopHaloPreRoll() {
    // The member is emptied before the call, so stopping twice is harmless.
    if (const auto cancel = std::exchange(cancelHaloPreRoll_, {}))
        cancel();
}

// A tick that finds no countdown (another surface replaced it) only ends the timer.
void MenuBarModel::tickHaloPreRoll() {
    const auto* countdown = haloSurface_ ? haloSurface_->get<HaloCountdown>() : nullptr;
    if (!countdown) {
        stopHaloPreRoll();
        return;
    }
    HaloCountdown next = *countdown;
    // From a count of 3, the first two ticks show 2 and 1, and the third reaches 0 and commits
    // instead of showing it.
    next.remaining -= 1;
    if (next.remaining >= 1) {
        setHaloSurface(HaloSurface(std::move(next)));
        return;
    }
    stopHaloPreRoll();
    // Passes the local copy, so the countdown stays valid while the surface is replaced during the
    // commit.
    answerNudgeAndCommit(next);
}

// The commit takes the answer's instant as the decision time; a meeting that moved on meanwhile
// only clears the Halo.
void MenuBarModel::answerNudgeAndCommit(const HaloCountdown& countdown) {
    const std::string& id = countdown.consent.meetingExternalId;
    if (countdown.consent.chosenFromMenu) {
        if (!chosenMeetingIsStillOnOffer(id)) {
            setHaloSurface(std::nullopt);
            return;
        }
        answerHaloNudge();
        recordChosenMeeting(id, countdown.acknowledgedAt);
        return;
    }
    const auto next = nextMeetingRow();
    if (!next || next->meetingExternalId != id) {
        setHaloSurface(std::nullopt);
        return;
    }
    answerHaloNudge();
    recordNextMeeting(countdown.acknowledgedAt, id);
}

void MenuBarModel::recordNextMeeting(Instant decidedAt, const std::optional<std::string>& expecting) {
    if (startingMeetingId_)
        return;
    const auto next = nextMeetingRow();
    const auto* meeting = next ? polledMeeting(next->meetingExternalId) : nullptr;
    if (!meeting || (expecting && *expecting != meeting->externalId))
        return;
    // A stored skip wins here, whereas recordChosenMeeting lifts it, since that meeting was picked
    // explicitly.
    const auto decision = consentDecisions().decision(meeting->externalId);
    if (decision && decision->outcome == ConsentOutcome::skip)
        return;
    decisions_->commitConfirmed(*meeting, decidedAt);
}

void MenuBarModel::recordChosenMeeting(const std::string& meetingExternalId, Instant decidedAt) {
    if (startingMeetingId_)
        return;
    const auto* found = polledMeeting(meetingExternalId);
    if (!found)
        return;
    // Copied because unskipMeeting runs before the meeting is used, and found points into the
    // polled data.
    const RuzoviredMeeting meeting = *found;
    const auto rows = meetings_.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& candidate) {
        return candidate.meetingExternalId == meetingExternalId;
    });
    const bool rowSkipped = row != rows.end() && row->isSkipped;
    const auto decision = consentDecisions().decision(meetingExternalId);
    // Either the row or the stored decision can carry the skip; one of them is enough to have it
    // forgotten before the commit.
    if (rowSkipped || (decision && decision->outcome == ConsentOutcome::skip))
        unskipMeeting(meetingExternalId);
    decisions_->commitConfirmed(meeting, decidedAt);
}

}  // namespace ruzovired
