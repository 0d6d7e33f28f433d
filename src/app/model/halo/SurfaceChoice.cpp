/*
 * Runs one pass over the Halo's single slot: what shows is weighed first, then the waiting cards
 * may claim the slot, then the prompts are tried in order, and the first stage that settles it
 * ends the pass. The surface lives in the model and is read again after a step that may have
 * changed it, so an earlier copy must not be relied on. Assignments come back through
 * surfaceDidChange(), which takes the reason show() left in reason_ and writes the log line.
 */
#include "model/halo/SurfaceChoice.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "consent/UpdateNoteDecision.h"
#include "consent/UpdateNoteState.h"
#include "consent/WhatsNew.h"
#include "diagnostics/EventLogRelay.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "model/halo/SurfaceChoiceModel.h"
#include "settings/UserDefaults.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

double surfaceSecondsBetween(SurfaceChoice::Instant from, SurfaceChoice::Instant to) {
    return std::chrono::duration<double>(to - from).count();
}

bool surfaceReasonsHold(const std::vector<HealthReason>& reasons, HealthReason wanted) {
    return std::find(reasons.begin(), reasons.end(), wanted) != reasons.end();
}

}  // namespace

SurfaceChoice::SurfaceChoice(Dependencies dependencies, SurfaceChoiceModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    if (!deps_.eventLog)
        throw std::invalid_argument("SurfaceChoice needs an event log");
}

// A meeting question for a meeting no longer on offer is cleared and only the prompts after the
// sign-in card are tried.
void SurfaceChoice::update(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                           const CheckSupplier& check) {
    const Weighed weighed = weighShown(now, promoted);
    if (weighed == Weighed::settled)
        return;
    if (weighed == Weighed::open && earlierCardHoldsSlot(now, promoted))
        return;
    showFirstCandidate(now, promoted, check);
}

SurfaceChoice::Weighed SurfaceChoice::weighShown(Instant now,
                                                 const std::optional<UpcomingMeetingRow>& promoted) {
    using Case = HaloSurface::PollAuthority::Case;
    const auto shown = model_.haloSurface();
    if (!shown)
        return Weighed::open;
    const auto authority = shown->pollAuthority();
    switch (authority.kind()) {
        // These three keep the slot whatever the promoted meeting is; the pass does nothing more.
        case Case::sessionRunning:
        case Case::consentGate:
        case Case::signingIn:
            return Weighed::settled;
        case Case::meetingQuestion: {
            const std::string& id = authority.meetingExternalId();
            if (promoted && promoted->meetingExternalId == id)
                return Weighed::settled;
            // A card chosen from the menu may ask about a meeting other than the promoted one, so
            // it stays as long as that meeting is still on offer.
            const auto chosen = chosenConsent();
            if (chosen && chosen->meetingExternalId == id && model_.chosenMeetingIsStillOnOffer(id))
                return Weighed::settled;
            // The countdown ends before its card goes, so it cannot run on with nothing on the
            // panel.
            model_.stopPreRoll();
            model_.setHaloSurface(std::nullopt);
            return Weighed::questionCleared;
        }
        case Case::adhocCall: {
            const auto* offer = shown->get<HaloCallOffer>();
            const auto* consent = shown->get<HaloCallConsent>();
            // Only an offer, or a consent card with no known platform, can give way to a nudge. A
            // consent card for a call on a known platform keeps the slot.
            if (!offer && !(consent && !consent->platform))
                return Weighed::settled;
            const auto nudge = model_.nudgeCandidate(now, promoted);
            if (!nudge)
                return Weighed::settled;
            // The call is marked answered before the nudge takes its place, so the same call is
            // not offered again. The dereference relies on this case carrying a call id.
            model_.markCallAnswered(*authority.callId());
            model_.setHaloSurface(HaloSurface(*nudge));
            return Weighed::settled;
        }
        case Case::namingRecording: {
            const auto card = model_.pendingClassification();
            // A card the user has begun to work with is not taken away, even for a nudge that is
            // due.
            if (!card || !card->isUntouched())
                return Weighed::settled;
            const auto nudge = model_.nudgeCandidate(now, promoted);
            if (!nudge)
                return Weighed::settled;
            // The nudge goes up before the card is dropped. syncClassify() then finds neither a
            // waiting card nor a classify surface and leaves the nudge alone; in the other order
            // it would clear the panel first.
            model_.setHaloSurface(HaloSurface(*nudge));
            model_.dropPendingClassification();
            syncClassify();
            return Weighed::settled;
        }
        // A recomputable surface has no claim of its own: the rest of the pass replaces it or,
        // with no candidate, clears it.
        case Case::recomputable:
            break;
    }
    return Weighed::open;
}

// A waiting classify card gives way only to a nudge while untouched; the consent gate and the
// sign-in card keep the slot once they show.
bool SurfaceChoice::earlierCardHoldsSlot(Instant now, const std::optional<UpcomingMeetingRow>& promoted) {
    if (const auto card = model_.pendingClassification()) {
        if (card->isUntouched()) {
            if (const auto nudge = model_.nudgeCandidate(now, promoted)) {
                model_.setHaloSurface(HaloSurface(*nudge));
                model_.dropPendingClassification();
            }
        }
        // After a nudge took over, this changes nothing; otherwise it brings the waiting card
        // back. Either way the slot is taken.
        syncClassify();
        return true;
    }
    if (consentGateIsWaiting()) {
        model_.syncConsentGate();
        // The sync may decide to show nothing, so the surface is read again and the slot counts as
        // held only if the gate's card is really there. The sign-in card below follows the same
        // rule.
        const auto shown = model_.haloSurface();
        const auto* gate = shown ? shown->get<HaloConsent>() : nullptr;
        if (gate && gate->answersConsentGate)
            return true;
    }
    if (model_.signInCardWanted()) {
        model_.syncSignIn();
        const auto shown = model_.haloSurface();
        if (shown && shown->get<HaloSignIn>())
            return true;
    }
    return false;
}

void SurfaceChoice::showFirstCandidate(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                                       const CheckSupplier& check) {
    if (const auto prompt = permissionCandidate(now, promoted, check)) {
        model_.setHaloSurface(HaloSurface(*prompt));
        return;
    }
    if (const auto nudge = model_.nudgeCandidate(now, promoted)) {
        model_.setHaloSurface(HaloSurface(*nudge));
        return;
    }
    // Asking advances the onboarding, so it must come after the prompts above: an earlier call
    // would move it on a step that is then not shown.
    if (auto step = model_.advancedOnboarding()) {
        model_.setHaloSurface(HaloSurface(std::move(*step)));
        return;
    }
    if (updateNoteHoldsSlot(now))
        return;
    if (auto stuck = stuckCandidate(now)) {
        model_.setHaloSurface(HaloSurface(std::move(*stuck)));
        return;
    }
    // Nothing wants the slot, which also takes down a surface whose cause has passed.
    model_.setHaloSurface(std::nullopt);
}

std::optional<HaloConsent> SurfaceChoice::chosenConsent() const {
    const auto shown = model_.haloSurface();
    if (!shown)
        return std::nullopt;
    if (const auto* consent = shown->get<HaloConsent>(); consent && consent->chosenFromMenu)
        return *consent;
    // Once its countdown runs, the consent card sits inside the countdown surface, so both places
    // are looked at.
    if (const auto* countdown = shown->get<HaloCountdown>(); countdown && countdown->consent.chosenFromMenu)
        return countdown->consent;
    return std::nullopt;
}

bool SurfaceChoice::consentGateIsWaiting() const {
    const auto pending = model_.pendingConsent();
    if (!pending)
        return false;
    const auto shown = model_.haloSurface();
    // A gate already on the panel is not waiting; it was weighed at the start of the pass.
    if (const auto* consent = shown ? shown->get<HaloConsent>() : nullptr;
        consent && consent->answersConsentGate)
        return false;
    // An escape counts for that one meeting: a gate pending for another meeting waits again.
    const auto escaped = model_.consentGateEscapedId();
    return !escaped || *escaped != pending->externalId;
}

// While armed with a check result only the call-audio grant is asked for; otherwise the microphone.
std::optional<HaloPermissionPrompt> SurfaceChoice::permissionCandidate(
    Instant now, const std::optional<UpcomingMeetingRow>& promoted, const CheckSupplier& check) const {
    if (!promoted || !promoted->startsAt || model_.nudgeAnswered(promoted->meetingExternalId))
        return std::nullopt;
    const double seconds = surfaceSecondsBetween(now, *promoted->startsAt);
    // A start 90 s ahead gives 90 and passes, and exactly 120 still does; 121, or 0 for a meeting
    // starting now, does not.
    if (seconds <= 0 || seconds > 120)
        return std::nullopt;
    std::optional<HealthReason> reason;
    const auto state = model_.healthState();
    // While armed, the result the state already carries is used and no new check is run.
    if (const auto* armed = state ? state->as<RecordingHealthState::Armed>() : nullptr) {
        if (surfaceReasonsHold(armed->result.reasons, HealthReason::audioCapturePermissionMissing))
            reason = HealthReason::audioCapturePermissionMissing;
    } else {
        // The check runs only here, past the window test, so a pass with no meeting close by does
        // not pay for it.
        const PreMeetingCheckResult result = check ? check() : model_.armingCheck();
        if (surfaceReasonsHold(result.reasons, HealthReason::micPermissionMissing))
            reason = HealthReason::micPermissionMissing;
    }
    if (!reason)
        return std::nullopt;
    return HaloPermissionPrompt{promoted->meetingExternalId, promoted->title, seconds, *reason};
}

bool SurfaceChoice::updateNoteHoldsSlot(Instant now) {
    const auto shown = model_.haloSurface();
    // This must come before the version test: the note was marked seen when it went up, so the
    // test below would take it for not due and the pass would remove it.
    if (shown && shown->get<HaloUpdatedNote>())
        return true;
    const auto version = model_.updateNoteVersion();
    if (!version || !deps_.defaults)
        return false;
    UpdateNoteState note(*deps_.defaults);
    const std::string& due = *version;
    const auto lastSeen = note.lastSeenVersion();
    if (lastSeen == due)
        return false;
    const bool complete = model_.firstRunIsComplete();
    // Fresh means no finished first run, no pairing and no recordings. With the first run
    // unfinished but a pairing or recordings present, the note is neither shown nor marked seen,
    // so it can still come later.
    const bool fresh = !complete && !model_.isPaired() && !model_.hasRecordings();
    if (!fresh && !complete)
        return false;
    const auto decision = UpdateNoteDecision::decide(due, lastSeen, fresh, model_.recordingRuns(),
                                                     secondsToNextMeeting(now), WhatsNew::lines(due));
    switch (decision.kind) {
        case UpdateNoteDecision::Kind::show:
            // Seen is stored on showing, not on dismissal, so a note that left the panel unread
            // does not return for that version.
            note.markSeen(decision.version);
            model_.setHaloSurface(HaloSurface(HaloUpdatedNote{decision.version, decision.lines}));
            return true;
        // The version is stored without taking the slot, so the pass goes on to the stuck upload.
        case UpdateNoteDecision::Kind::recordSilently:
            note.markSeen(decision.version);
            return false;
        case UpdateNoteDecision::Kind::none:
        // Nothing is stored here, so the next pass decides afresh.
        case UpdateNoteDecision::Kind::wait:
            return false;
    }
    return false;
}

std::optional<double> SurfaceChoice::secondsToNextMeeting(Instant now) const {
    std::optional<double> nearest;
    for (const auto& row : model_.meetingRows()) {
        if (!row.startsAt)
            continue;
        const double seconds = surfaceSecondsBetween(now, *row.startsAt);
        // Meetings already started are passed over: starts at -60, 900 and 300 s give 300. One
        // starting right now counts as 0.
        if (seconds >= 0 && (!nearest || seconds < *nearest))
            nearest = seconds;
    }
    return nearest;
}

std::optional<HaloStuckRecording> SurfaceChoice::stuckCandidate(Instant now) const {
    const auto rows = model_.stuckUploadRows();
    if (rows.empty())
        return std::nullopt;
    // Only the first row is considered. While its card is snoozed no other stuck recording is
    // offered in its place.
    const LibraryRow& first = rows.front();
    // Without the Halo's snooze check (no Halo yet) the card may show, and the log says why.
    if (hookInstalledOrLogged(mayShowStuckCard_, "the stuck card's snooze check") &&
        !mayShowStuckCard_(first.id, now))
        return std::nullopt;
    // The card names one recording but counts them all: with three rows it carries the first row
    // and 3.
    return HaloStuckRecording{first, static_cast<std::int64_t>(rows.size())};
}

void SurfaceChoice::syncClassify() {
    const auto card = model_.pendingClassification();
    const auto shown = model_.haloSurface();
    const HaloClassify* classify = shown ? shown->get<HaloClassify>() : nullptr;
    if (card) {
        // The same card already showing is not assigned again; a different waiting card replaces
        // it.
        if (!classify || classify->card != card)
            model_.setHaloSurface(HaloSurface(HaloClassify{card}));
        return;
    }
    if (classify)
        model_.setHaloSurface(std::nullopt);
}

void SurfaceChoice::dismissUpdatedNote() {
    const auto shown = model_.haloSurface();
    if (shown && shown->get<HaloUpdatedNote>())
        model_.setHaloSurface(std::nullopt);
}

// A skip is cached as "never acknowledged"; a meeting without an answer is asked again next time.
std::optional<SurfaceChoice::Instant> SurfaceChoice::acknowledgedAt(const std::string& meetingExternalId) {
    if (acknowledged_ && acknowledged_->meetingExternalId == meetingExternalId)
        return acknowledged_->at;
    const auto decision = model_.storedDecision(meetingExternalId);
    // The missing answer is deliberately not cached, or an answer given later would go unnoticed.
    if (!decision)
        return std::nullopt;
    std::optional<Instant> at;
    if (decision->outcome == ConsentOutcome::record)
        at = decision->decidedAt;
    acknowledged_ = Acknowledged{meetingExternalId, at};
    return at;
}

void SurfaceChoice::show(HaloSurface surface, LogEvent::HaloSurfaceReason reason) {
    // The reason is set before the assignment because surfaceDidChange() picks it up from there;
    // this works only if the model reports the change before setHaloSurface() returns. The reset
    // afterwards keeps an unused reason from reaching a later surface.
    reason_ = reason;
    model_.setHaloSurface(std::move(surface));
    reason_.reset();
}

void SurfaceChoice::surfaceDidChange(const std::optional<HaloSurface>& previous,
                                     const std::optional<HaloSurface>& shown) {
    // Taken out first, even when the surface was cleared, so that one reason serves one change at
    // most.
    const auto reason = std::exchange(reason_, std::nullopt);
    if (!shown)
        return;
    const auto kind = shown->logKind();
    // Kinds are compared, not contents: an offer for one call replaced by an offer for another
    // writes no new line.
    if (!previous || previous->logKind() != kind)
        deps_.eventLog->record(
            LogEvent::haloSurfaceShown(kind, reason.value_or(HaloSurface::defaultReason(kind))));
}

}  // namespace ruzovired
