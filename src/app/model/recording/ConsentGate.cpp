/*
 * Decides which consent card the Halo shows and what an answer on it leads to. A pending question
 * becomes a gate card through sync(); its record answer goes from recordFromCard() to confirm(),
 * which mints and starts. A card that is only an offer runs through a countdown instead:
 * recordFromCard() starts the timer, tickPreRoll() counts, and commitCountdown() commits. The
 * question and the surface live in the model and can change between these steps, so each step
 * compares meeting ids again before it acts.
 */
#include "model/recording/ConsentGate.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "meetings/calls/ConferencingPlatform.h"
#include "model/RequiredCollaborator.h"
#include "model/recording/ConsentGateModel.h"
#include "notifications/prompts/MeetingNotificationCopy.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

constexpr const char* gateKillSwitchSentence =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";
constexpr const char* gateBusySentence = "Already recording \u2014 stop the current recording first.";

const HaloConsent* gateShownConsent(const std::optional<HaloSurface>& surface) {
    return surface ? surface->get<HaloConsent>() : nullptr;
}

}  // namespace

ConsentGate::ConsentGate(Dependencies dependencies, ConsentGateModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("ConsentGate", deps_.mainExecutor, "a main executor");
    requireCollaborator("ConsentGate", deps_.now, "a clock");
}

// The meeting must still have a row, and neither the row nor the model's set of recorded ids may
// say it was recorded. A skipped row still counts as on offer, since recordChosenMeeting() lifts
// the skip.
bool ConsentGate::chosenMeetingIsStillOnOffer(const std::string& meetingExternalId) const {
    const auto rows = model_.upcomingRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& candidate) {
        return candidate.meetingExternalId == meetingExternalId;
    });
    return row != rows.end() && !row->isRecorded && !model_.recordedMeetingIds().contains(meetingExternalId);
}

HaloConsent ConsentGate::gateCard(const RuzoviredMeeting& pending) const {
    HaloConsent card;
    card.meetingExternalId = pending.externalId;
    card.title = MeetingNotificationCopy::displayTitle(pending);
    card.startsAt = pending.startsAt;
    card.endsAt = pending.endsAt;
    card.attendees = pending.attendees;
    card.identity = model_.signedInIdentity();
    card.platform = platformForJoinProvider(pending.joinProvider);
    card.answersConsentGate = true;
    card.attendeeSetHash = pending.attendeeSetHash;
    // A corner card the model already has for the meeting is preferred; one is built only when
    // there is none.
    card.card = model_.cornerCard(pending.externalId);
    if (!card.card)
        card.card = model_.cornerCardFor(pending, card.title, model_.pollClockNow());
    return card;
}

std::optional<HaloConsent> ConsentGate::offerCard(const UpcomingMeetingRow& row) const {
    const auto* meeting = model_.polledMeeting(row.meetingExternalId);
    if (!meeting)
        return std::nullopt;
    // Begins as a gate card and is then turned into an offer. The corner card is worked out again
    // because gateCard() may have built it with its own title instead of the row's.
    HaloConsent card = gateCard(*meeting);
    card.title = row.title;
    card.answersConsentGate = false;
    card.card = model_.cornerCard(meeting->externalId);
    if (!card.card)
        card.card = model_.cornerCardFor(*meeting, row.title, model_.pollClockNow());
    return card;
}

void ConsentGate::pendingConsentChanged() {
    const auto& pending = model_.pendingConsent();
    if (!pending || escapedId_ != pending->externalId)
        escapedId_.reset();
    sync();
}

void ConsentGate::sync() {
    const auto& surface = model_.surface();
    const HaloConsent* shown = gateShownConsent(surface);
    const auto& pending = model_.pendingConsent();
    if (!pending) {
        // With no question left only a gate card is taken down; an offer, a countdown or any other
        // surface stays.
        if (shown && shown->answersConsentGate)
            model_.setSurface(std::nullopt);
        return;
    }
    const std::string& id = pending->externalId;
    // A nudge for the same meeting is left in place instead of being covered by the gate.
    if (const auto* nudge = surface ? surface->get<HaloNudge>() : nullptr;
        nudge && nudge->meetingExternalId == id)
        return;
    HaloConsent gate = gateCard(*pending);
    // An identical card is not set again, so repeated calls leave the surface alone.
    if (shown && *shown == gate)
        return;
    // An offer for the same meeting turns into the gate in place, without asking whether it may be
    // replaced. gateCard() does not fill joinedOn, so it is carried over from the card on screen.
    if (shown && !shown->answersConsentGate && shown->meetingExternalId == id) {
        gate.joinedOn = shown->joinedOn;
        model_.setSurface(HaloSurface(std::move(gate)));
        return;
    }
    if (HaloSurface::consentGateMayReplace(surface))
        model_.showSurface(HaloSurface(std::move(gate)), LogEvent::HaloSurfaceReason::gate);
}

// Answers whether the gate for this meeting is on screen afterwards. It needs the question to be
// pending still, which close() leaves untouched; a gate already showing counts as success and is
// not shown twice.
bool ConsentGate::reopen(const std::string& expecting) {
    const auto& pending = model_.pendingConsent();
    if (!pending || pending->externalId != expecting)
        return false;
    if (const HaloConsent* shown = gateShownConsent(model_.surface());
        shown && shown->answersConsentGate && shown->meetingExternalId == expecting)
        return true;
    if (!HaloSurface::consentGateMayReplace(model_.surface()))
        return false;
    escapedId_.reset();
    model_.showSurface(HaloSurface(gateCard(*pending)), LogEvent::HaloSurfaceReason::gate);
    return true;
}

void ConsentGate::close() {
    const HaloConsent* shown = gateShownConsent(model_.surface());
    if (!shown || !shown->answersConsentGate)
        return;
    escapedId_ = shown->meetingExternalId;
    model_.setSurface(std::nullopt);
}

// The gate confirms at once (or shows why it cannot); any other card counts down first.
void ConsentGate::recordFromCard(Instant now) {
    const HaloConsent* shown = gateShownConsent(model_.surface());
    if (!shown)
        return;
    // Copied because shown points into the model's surface, which the calls below replace.
    HaloConsent card = *shown;
    if (card.answersConsentGate) {
        // The card may have outlived its question; it is then cleared and nothing is recorded.
        const auto& pending = model_.pendingConsent();
        if (!pending || pending->externalId != card.meetingExternalId) {
            model_.setSurface(std::nullopt);
            return;
        }
        std::optional<std::string> refusal;
        // Only another meeting's start is a reason to refuse; a start of this same meeting passes.
        const auto& starting = model_.startingMeetingId();
        if (model_.killSwitchOn())
            refusal = gateKillSwitchSentence;
        else if (starting && *starting != card.meetingExternalId)
            refusal = gateBusySentence;
        // The question stays pending and the card stays up with the reason on it, so the user can
        // answer again later.
        if (refusal) {
            card.refusal = refusal;
            model_.setSurface(HaloSurface(std::move(card)));
            model_.setLastError(refusal);
            return;
        }
        // The id travels with the task: if another question is pending by the time it runs,
        // confirm() returns without answering it.
        deps_.mainExecutor->post([weak = weak_from_this(), id = card.meetingExternalId] {
            if (const auto self = weak.lock())
                self->confirm(id);
        });
        return;
    }
    // An offer chosen from the menu may be any meeting still on offer; any other offer must be for
    // the meeting that is next right now.
    const auto next = model_.nextMeetingRow();
    const bool onOffer = card.chosenFromMenu ? chosenMeetingIsStillOnOffer(card.meetingExternalId)
                                             : next && next->meetingExternalId == card.meetingExternalId;
    if (!onOffer) {
        model_.setSurface(std::nullopt);
        return;
    }
    model_.setSurface(HaloSurface(HaloCountdown{std::move(card), preRollCount, now}));
    startPreRoll();
}

void ConsentGate::skipFromCard() {
    const HaloConsent* shown = gateShownConsent(model_.surface());
    if (shown && shown->chosenFromMenu) {
        // Copied before the model is called, because shown would dangle if the surface were
        // replaced.
        const std::string id = shown->meetingExternalId;
        model_.answerNudge();
        if (const auto* meeting = model_.polledMeeting(id))
            model_.skipMeeting(*meeting);
        return;
    }
    if (shown && shown->answersConsentGate) {
        const auto& pending = model_.pendingConsent();
        if (pending && pending->externalId == shown->meetingExternalId)
            model_.skipConsent();
        else
            model_.setSurface(std::nullopt);
        return;
    }
    // Reached by an offer not chosen from the menu, and also when no consent card is showing.
    model_.answerNudge();
    model_.skipNextMeeting();
}

// Without an expected id, whichever question is pending is confirmed.
void ConsentGate::confirm(const std::optional<std::string>& expecting) {
    const auto& pending = model_.pendingConsent();
    if (!pending || (expecting && *expecting != pending->externalId))
        return;
    // Checked again because the switch may have turned on since the card was answered. Unlike the
    // refusal in recordFromCard(), this drops the question.
    if (model_.killSwitchOn()) {
        model_.clearPendingConsent();
        model_.setLastError(std::string(gateKillSwitchSentence));
        return;
    }
    const auto& starting = model_.startingMeetingId();
    // While another meeting is starting the question is left pending.
    if (starting && *starting != pending->externalId)
        return;
    // Copied first, since clearing the question empties the optional that pending refers to.
    const RuzoviredMeeting meeting = *pending;
    model_.clearPendingConsent();
    if (meeting.externalId.starts_with("adhoc-")) {
        model_.mintAdhocAndStart(meeting);
        return;
    }
    model_.mintAndStart(meeting, deps_.now());
}

void ConsentGate::startPreRoll() {
    // Ends an earlier timer first; two running at once would count the same countdown down twice
    // as fast.
    stopPreRoll();
    if (!deps_.scheduleRepeating)
        return;
    cancelPreRoll_ =
        deps_.scheduleRepeating(preRollTickSeconds, [weak = weak_from_this(), main = deps_.mainExecutor] {
            // The timer holds the flow only weakly. This check spares a useless post, and the lock
            // on the main thread covers a flow that went away in between.
            if (weak.expired())
                return;
            main->post([weak] {
                if (const auto self = weak.lock())
                    self->tickPreRoll();
            });
        });
}

void ConsentGate::stopPreRoll() {
    // The handle is emptied before it is called, so a second stop does nothing.
    if (const auto cancel = std::exchange(cancelPreRoll_, {}))
        cancel();
}

// A tick that finds no countdown (another surface replaced it) only ends the timer.
void ConsentGate::tickPreRoll() {
    const auto& surface = model_.surface();
    const auto* countdown = surface ? surface->get<HaloCountdown>() : nullptr;
    if (!countdown) {
        stopPreRoll();
        return;
    }
    // Works on a copy, which also keeps the meeting id valid in commitCountdown() after the
    // surface is replaced.
    HaloCountdown next = *countdown;
    next.remaining -= 1;
    // From a remaining of 3, the first two ticks show 2 and 1, and the third reaches 0 and commits
    // without showing it.
    if (next.remaining >= 1) {
        model_.setSurface(HaloSurface(std::move(next)));
        return;
    }
    stopPreRoll();
    commitCountdown(next);
}

// The commit takes the answer's instant as the decision time; a meeting that moved on meanwhile
// only clears the Halo.
void ConsentGate::commitCountdown(const HaloCountdown& countdown) {
    const std::string& id = countdown.consent.meetingExternalId;
    if (countdown.consent.chosenFromMenu) {
        if (!chosenMeetingIsStillOnOffer(id)) {
            model_.setSurface(std::nullopt);
            return;
        }
        model_.answerNudge();
        recordChosenMeeting(id, countdown.acknowledgedAt);
        return;
    }
    // If another meeting has become next during the countdown, the answer is not passed on to it.
    const auto next = model_.nextMeetingRow();
    if (!next || next->meetingExternalId != id) {
        model_.setSurface(std::nullopt);
        return;
    }
    model_.answerNudge();
    recordNextMeeting(countdown.acknowledgedAt, id);
}

void ConsentGate::recordNextMeeting(Instant decidedAt, const std::optional<std::string>& expecting) {
    if (model_.startingMeetingId())
        return;
    const auto next = model_.nextMeetingRow();
    const auto* meeting = next ? model_.polledMeeting(next->meetingExternalId) : nullptr;
    if (!meeting || (expecting && *expecting != meeting->externalId))
        return;
    // A stored skip wins here, whereas recordChosenMeeting() lifts it, because there the user
    // picked that very meeting.
    const auto decision = model_.consentDecision(meeting->externalId);
    if (decision && decision->outcome == ConsentOutcome::skip)
        return;
    model_.commitConfirmed(*meeting, decidedAt);
}

void ConsentGate::recordChosenMeeting(const std::string& meetingExternalId, Instant decidedAt) {
    if (model_.startingMeetingId())
        return;
    const auto* found = model_.polledMeeting(meetingExternalId);
    if (!found)
        return;
    // Copied because unskipMeeting() runs before the commit and found points into the model's
    // data.
    const RuzoviredMeeting meeting = *found;
    const auto rows = model_.upcomingRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& candidate) {
        return candidate.meetingExternalId == meetingExternalId;
    });
    // The skip can show in the row or in the stored decision; either one is enough to lift it
    // before committing.
    const bool rowSkipped = row != rows.end() && row->isSkipped;
    const auto decision = model_.consentDecision(meetingExternalId);
    if (rowSkipped || (decision && decision->outcome == ConsentOutcome::skip))
        model_.unskipMeeting(meetingExternalId);
    model_.commitConfirmed(meeting, decidedAt);
}

}  // namespace ruzovired
