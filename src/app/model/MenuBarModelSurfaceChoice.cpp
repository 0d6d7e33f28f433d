/*
 * Chooses what the halo shows on each pass. updateHaloSurface first asks the current surface
 * whether it may be replaced, then tries the pending classification, consent gate, sign-in,
 * permission prompt, nudge, onboarding step, update note and stuck-upload card in that order, and
 * empties the slot if none applies. The candidate helpers read the model and return nothing when
 * they do not apply, while haloUpdateNoteHoldsSlot also sets the surface and marks versions as
 * seen. The order of the tests is the priority, so moving one changes what the user sees.
 */
#include <algorithm>

#include "consent/FirstRunState.h"
#include "consent/UpdateNoteDecision.h"
#include "consent/UpdateNoteState.h"
#include "consent/WhatsNew.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/MenuBarModel.h"

namespace ruzovired {
namespace {

// The result is signed: positive when `to` is later, so a meeting that has already begun gives a
// negative number of seconds from now.
double surfaceSecondsBetween(std::chrono::system_clock::time_point from,
                             std::chrono::system_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

bool surfaceReasonsHold(const std::vector<HealthReason>& reasons, HealthReason wanted) {
    return std::find(reasons.begin(), reasons.end(), wanted) != reasons.end();
}

}  // namespace

// What shows keeps the slot unless its authority lets this pass replace it; a meeting question for
// a meeting no longer on offer is cleared and only the prompts after the sign-in card are tried.
void MenuBarModel::updateHaloSurface(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                                     const CheckSupplier& check) {
    using Case = HaloSurface::PollAuthority::Case;
    bool questionCleared = false;
    if (haloSurface_) {
        const auto authority = haloSurface_->pollAuthority();
        switch (authority.kind()) {
            case Case::sessionRunning:
            case Case::consentGate:
            case Case::signingIn:
                return;
            case Case::meetingQuestion: {
                const std::string& id = authority.meetingExternalId();
                // The question stays for either of two reasons: its meeting is still the promoted
                // one, or the user chose it from the menu and it can still be recorded.
                if (promoted && promoted->meetingExternalId == id)
                    return;
                const auto chosen = haloChosenConsent();
                if (chosen && chosen->meetingExternalId == id && chosenMeetingIsStillOnOffer(id))
                    return;
                stopHaloPreRoll();
                setHaloSurface(std::nullopt);
                questionCleared = true;
                break;
            }
            case Case::adhocCall: {
                const auto* offer = haloSurface_->get<HaloCallOffer>();
                const auto* consent = haloSurface_->get<HaloCallConsent>();
                // Only a call offer, or a call consent without a platform, can give way, and then
                // only to a nudge. A consent that has a platform keeps the slot.
                if (!offer && !(consent && !consent->platform))
                    return;
                const auto nudge = haloNudgeCandidate(now, promoted, false);
                if (!nudge)
                    return;
                // The call is marked as answered because the nudge takes its card away; without
                // this it would still count as open.
                unplannedCalls_->markAnswered(*authority.callId());
                setHaloSurface(HaloSurface(*nudge));
                return;
            }
            case Case::namingRecording: {
                // A card the user has begun to fill in is not taken away, so input is not lost to
                // a nudge.
                if (!pendingClassification_ || !pendingClassification_->isUntouched())
                    return;
                const auto nudge = haloNudgeCandidate(now, promoted, false);
                if (!nudge)
                    return;
                setHaloSurface(HaloSurface(*nudge));
                // Dropped together with its card. Left set, it would send later passes into the
                // pendingClassification_ branch below, which returns before the other candidates
                // are tried.
                setPendingClassification(nullptr);
                syncHaloClassify();
                return;
            }
            case Case::recomputable:
                break;
        }
    }
    if (!questionCleared) {
        if (pendingClassification_) {
            if (pendingClassification_->isUntouched()) {
                if (const auto nudge = haloNudgeCandidate(now, promoted, false)) {
                    setHaloSurface(HaloSurface(*nudge));
                    setPendingClassification(nullptr);
                }
            }
            syncHaloClassify();
            return;
        }
        if (haloConsentGateIsWaiting()) {
            syncHaloConsentGate();
            // The surface is read again because the sync may not have put the gate up. The pass
            // ends only if the gate is really showing; otherwise the next candidates get their
            // turn. Sign-in below works the same way.
            const auto* gate = haloSurface_ ? haloSurface_->get<HaloConsent>() : nullptr;
            if (gate && gate->answersConsentGate)
                return;
        }
        if (haloSignInCandidate()) {
            syncHaloSignIn();
            if (haloSurface_ && haloSurface_->get<HaloSignIn>())
                return;
        }
    }
    if (const auto prompt = haloPermissionCandidate(now, promoted, check)) {
        setHaloSurface(HaloSurface(*prompt));
        return;
    }
    if (const auto nudge = haloNudgeCandidate(now, promoted, false)) {
        setHaloSurface(HaloSurface(*nudge));
        return;
    }
    if (auto step = advancedOnboarding()) {
        setHaloSurface(HaloSurface(std::move(*step)));
        return;
    }
    // True means the note already has the slot or has just been given it, so nothing more may be
    // set in this pass.
    if (haloUpdateNoteHoldsSlot(now))
        return;
    if (auto stuck = haloStuckCandidate(now)) {
        setHaloSurface(HaloSurface(std::move(*stuck)));
        return;
    }
    setHaloSurface(std::nullopt);
}

// A countdown carries the consent it came from, so a choice made in the menu is still recognized
// after the consent card has turned into a countdown.
std::optional<HaloConsent> MenuBarModel::haloChosenConsent() const {
    if (!haloSurface_)
        return std::nullopt;
    if (const auto* consent = haloSurface_->get<HaloConsent>(); consent && consent->chosenFromMenu)
        return *consent;
    if (const auto* countdown = haloSurface_->get<HaloCountdown>();
        countdown && countdown->consent.chosenFromMenu)
        return countdown->consent;
    return std::nullopt;
}

bool MenuBarModel::chosenMeetingIsStillOnOffer(const std::string& meetingExternalId) const {
    const auto rows = meetings_.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& candidate) {
        return candidate.meetingExternalId == meetingExternalId;
    });
    // Both sources are consulted: the row's own flag and recordedMeetingIds_. Either one is enough
    // to take the meeting off offer.
    return row != rows.end() && !row->isRecorded && !recordedMeetingIds_.contains(meetingExternalId);
}

bool MenuBarModel::haloConsentGateIsWaiting() const {
    if (!pendingConsent_)
        return false;
    if (const auto* shown = haloSurface_ ? haloSurface_->get<HaloConsent>() : nullptr;
        shown && shown->answersConsentGate)
        return false;
    // An escape silences the gate for that one meeting. If the escaped id is "a" and the pending
    // consent is for "b", the gate is waiting again.
    return !haloConsentGateEscapedId || *haloConsentGateEscapedId != pendingConsent_->externalId;
}

// While armed with a check result only the call-audio grant is asked for; otherwise the microphone.
std::optional<HaloPermissionPrompt> MenuBarModel::haloPermissionCandidate(
    Instant now, const std::optional<UpcomingMeetingRow>& promoted, const CheckSupplier& check) const {
    if (!promoted || !promoted->startsAt || haloNudgeAnsweredIds.contains(promoted->meetingExternalId))
        return std::nullopt;
    const double seconds = surfaceSecondsBetween(now, *promoted->startsAt);
    // The prompt belongs to the last two minutes before the start: 120 or 90 seconds ahead passes,
    // while 121 seconds, or a meeting starting right now, does not.
    if (seconds <= 0 || seconds > 120)
        return std::nullopt;
    std::optional<HealthReason> reason;
    // Without a health runtime the state is empty, which leads to the microphone branch.
    const auto state =
        deps_.healthRuntime ? std::optional(deps_.healthRuntime->health()->state()) : std::nullopt;
    if (const auto* armed = state ? state->as<RecordingHealthState::Armed>() : nullptr) {
        if (surfaceReasonsHold(armed->result.reasons, HealthReason::audioCapturePermissionMissing))
            reason = HealthReason::audioCapturePermissionMissing;
    } else {
        // The check runs only on this branch, since an armed state already carries its result. The
        // supplier is preferred, and armingCheck() stands in when none was given.
        const PreMeetingCheckResult result = check ? check() : armingCheck();
        if (surfaceReasonsHold(result.reasons, HealthReason::micPermissionMissing))
            reason = HealthReason::micPermissionMissing;
    }
    if (!reason)
        return std::nullopt;
    return HaloPermissionPrompt{promoted->meetingExternalId, promoted->title, seconds, *reason};
}

// More than a query: a show verdict sets the surface here. Callers must stop choosing when it
// returns true.
bool MenuBarModel::haloUpdateNoteHoldsSlot(Instant now) {
    if (haloSurface_ && haloSurface_->get<HaloUpdatedNote>())
        return true;
    if (!updateNoteVersion || !deps_.defaults)
        return false;
    UpdateNoteState note(*deps_.defaults);
    const std::string due = *updateNoteVersion;
    const auto lastSeen = note.lastSeenVersion();
    // With no version seen yet, lastSeen is empty and differs from due, so the decision goes
    // ahead.
    if (lastSeen == due)
        return false;
    const bool complete = firstRunIsComplete();
    const bool fresh = !complete && !isPaired_ && !hasRecordingsForFirstRun();
    // A first run that is under way is neither fresh nor complete, for example paired but not
    // finished. Nothing is marked as seen then, so the note can still come later.
    if (!fresh && !complete)
        return false;
    const bool live = recordingSession_ && recordingSession_->isRunning();
    const auto decision = UpdateNoteDecision::decide(due, lastSeen, fresh, live, secondsToNextMeeting(now),
                                                     WhatsNew::lines(due));
    switch (decision.kind) {
        case UpdateNoteDecision::Kind::show:
            // Once marked, lastSeen equals due and the checks above would return false; from the
            // next pass on, it is the test for a showing HaloUpdatedNote that keeps the slot.
            note.markSeen(decision.version);
            setHaloSurface(HaloSurface(HaloUpdatedNote{decision.version, decision.lines}));
            return true;
        case UpdateNoteDecision::Kind::recordSilently:
            note.markSeen(decision.version);
            return false;
        case UpdateNoteDecision::Kind::none:
        // Neither kind marks the version, so a later pass decides afresh.
        case UpdateNoteDecision::Kind::wait:
            return false;
    }
    return false;
}

std::optional<double> MenuBarModel::secondsToNextMeeting(Instant now) const {
    std::optional<double> nearest;
    for (const auto& row : meetings_.rows()) {
        if (!row.startsAt)
            continue;
        const double seconds = surfaceSecondsBetween(now, *row.startsAt);
        // Meetings that have begun are passed over, but one starting at this instant counts as 0.
        // From -30, 300 and 60 the result is 60.
        if (seconds >= 0 && (!nearest || seconds < *nearest))
            nearest = seconds;
    }
    return nearest;
}

std::optional<HaloStuckRecording> MenuBarModel::haloStuckCandidate(Instant now) const {
    if (stuckUploadRows_.empty())
        return std::nullopt;
    const LibraryRow& first = stuckUploadRows_.front();
    // An unset hook permits the card. The hook is asked about the first row only; if it declines,
    // no other row is offered in its place.
    if (haloMayShowStuckCard_ && !haloMayShowStuckCard_(first.id, now))
        return std::nullopt;
    return HaloStuckRecording{first, static_cast<std::int64_t>(stuckUploadRows_.size())};
}

void MenuBarModel::dismissHaloUpdatedNote() {
    if (haloSurface_ && haloSurface_->get<HaloUpdatedNote>())
        setHaloSurface(std::nullopt);
}

// A skip is cached as "never acknowledged"; a meeting without an answer is asked again next time.
std::optional<MenuBarModel::Instant> MenuBarModel::haloAcknowledgedTime(
    const std::string& meetingExternalId) {
    // One meeting is remembered at a time. A hit returns the stored value even when it is empty,
    // so a skipped meeting does not go back to the decision store on each call.
    if (haloAcknowledged_ && haloAcknowledged_->meetingExternalId == meetingExternalId)
        return haloAcknowledged_->at;
    const auto decision = consentDecisions().decision(meetingExternalId);
    if (!decision)
        return std::nullopt;
    std::optional<Instant> at;
    if (decision->outcome == ConsentOutcome::record)
        at = decision->decidedAt;
    // Stored only after a decision was found, replacing the entry of whichever meeting was asked
    // about before.
    haloAcknowledged_ = HaloAcknowledged{meetingExternalId, at};
    return at;
}

}  // namespace ruzovired
