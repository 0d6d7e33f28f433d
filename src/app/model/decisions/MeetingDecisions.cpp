/*
 * Turns the user's answers into stored decisions, then into follow-up work on the main executor.
 * Both skip paths store through storeSkip and finish in settleSkipAndReshape, while arming stores
 * its answer before it re-arms. recordRequested is the branching point: it reads the stored answer
 * and either asks, refuses, arms or starts, the last two through deps_.flows rather than by
 * calling this object directly. Pending question, starting meeting and rows all live in the model,
 * so nothing about a meeting is kept here between calls.
 */
#include "model/decisions/MeetingDecisions.h"

#include <stdexcept>
#include <string_view>

#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/decisions/ConsentDecisions.h"
#include "model/decisions/MeetingDecisionsModel.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

constexpr const char* decisionsKillSwitchSentence =
    "Recording is paused for your organization — ask an admin to re-enable it.";

}  // namespace

MeetingDecisions::MeetingDecisions(Dependencies dependencies, MeetingDecisionsModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    // Checked once here because the methods below use the executor, the flows and the clock
    // without testing them for null.
    requireCollaborator("MeetingDecisions", deps_.mainExecutor, "a main executor");
    requireCollaborator("MeetingDecisions", deps_.flows, "the model's operations");
    requireCollaborator("MeetingDecisions", deps_.now, "a clock");
}

// The posted closure holds only a weak pointer, so queued work does not keep this object alive.
// Once locked, `self` keeps it alive until `work` returns. The object must already be owned by a
// shared pointer, otherwise weak_from_this() is empty and the work is silently dropped.
void MeetingDecisions::postToMain(std::function<void(MeetingDecisions&)> work) {
    deps_.mainExecutor->post([weak = weak_from_this(), work = std::move(work)] {
        if (const auto self = weak.lock())
            work(*self);
    });
}

// Decisions are written before any follow-up starts; a failed write is not reported (a skip that
// failed is still honoured for this process by the decisions themselves).
void MeetingDecisions::armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                  Instant decidedAt) {
    auto& decisions = model_.consentDecisions();
    // Without a store only the write is left out; re-arming and reshaping still follow.
    if (decisions.hasStore()) {
        decisions.trySave(ConsentDecision(meeting.externalId, ConsentOutcome::record, meeting.attendeeSetHash,
                                          decidedAt, disclosureTextVersion));
    }
    // Must come after the save, because the armed starts are worked out from the stored answers.
    model_.rearm();
    postToMain([](MeetingDecisions& self) { self.model_.reshapeRows(); });
}

// Stamps the skip with the clock and the current disclosure version, whereas armMeeting takes both
// from its caller.
void MeetingDecisions::storeSkip(const RuzoviredMeeting& meeting) {
    auto& decisions = model_.consentDecisions();
    if (decisions.hasStore()) {
        decisions.trySave(ConsentDecision(meeting.externalId, ConsentOutcome::skip, meeting.attendeeSetHash,
                                          deps_.now(), currentDisclosureTextVersion));
    }
}

void MeetingDecisions::skipMeeting(const RuzoviredMeeting& meeting) {
    storeSkip(meeting);
    // A question open about another meeting stays open.
    if (model_.pendingConsent() && model_.pendingConsent()->externalId == meeting.externalId)
        model_.setPendingConsent(std::nullopt);
    // The id is copied into the closure because the caller's meeting may be gone when the posted
    // work runs.
    postToMain([id = meeting.externalId](MeetingDecisions& self) { self.settleSkipAndReshape(id); });
}

void MeetingDecisions::skipConsent() {
    if (!model_.pendingConsent())
        return;
    // Copied before the question is cleared: pendingConsent() returns a reference to the model's
    // own optional, and the next line empties it.
    const RuzoviredMeeting meeting = *model_.pendingConsent();
    model_.setPendingConsent(std::nullopt);
    // An ad-hoc meeting never gets a stored answer.
    if (meeting.externalId.starts_with("adhoc-"))
        return;
    storeSkip(meeting);
    postToMain([id = meeting.externalId](MeetingDecisions& self) { self.settleSkipAndReshape(id); });
}

void MeetingDecisions::skipNextMeeting() {
    const auto next = model_.nextMeetingExternalId();
    if (!next)
        return;
    // A null result means the last poll has no meeting with this id, and then nothing is skipped.
    if (const auto* meeting = model_.polledMeeting(*next))
        skipMeeting(*meeting);
}

// A skip the store still holds keeps the meeting out of the next slot: the rest of the un-skip
// would show it un-skipped while it stays skipped, so nothing more happens. Without a poller there
// is no snapshot to reshape from, and nothing re-arms until the next poll.
void MeetingDecisions::unskipMeeting(const std::string& meetingExternalId) {
    if (!model_.consentDecisions().tryForget(meetingExternalId))
        return;
    model_.forgetPromptDecision(meetingExternalId, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (self && self->model_.hasPoller())
            self->model_.reshapeRows();
    });
}

void MeetingDecisions::commitConfirmed(const RuzoviredMeeting& meeting, Instant decidedAt) {
    // Set at once, not in the posted work, so a recordRequested for the same meeting that arrives
    // before the start runs returns at its first check.
    model_.setStartingMeetingId(meeting.externalId);
    postToMain([meeting, decidedAt](MeetingDecisions& self) {
        self.model_.mintAndStart(meeting, currentDisclosureTextVersion, decidedAt, true);
    });
}

// The rows read the skip back from the coordinator's decisions, so they are reshaped once it is
// stored; the skip's outcome asks nothing of the model.
void MeetingDecisions::settleSkipAndReshape(const std::string& meetingExternalId) {
    model_.settlePromptsAsSkipped(meetingExternalId, [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->model_.reshapeRows();
    });
}

void MeetingDecisions::startAgreedRecording(const RuzoviredMeeting& meeting,
                                            std::int64_t disclosureTextVersion, bool pressed) {
    postToMain([meeting, disclosureTextVersion, pressed](MeetingDecisions& self) {
        // Without a usable authorization one is minted, with the present moment as the time of
        // decision. With one, the pre-meeting check has the last word.
        if (!self.model_.hasUsableAuthorization(meeting.externalId)) {
            self.model_.mintAndStart(meeting, disclosureTextVersion, self.deps_.now(), pressed);
            return;
        }
        // The answer comes through a callback, so the closure carries its own copy of the meeting
        // and a weak pointer. Recording starts only if this object still exists and the check did
        // not refuse.
        self.model_.refusedByPreMeetingCheck(meeting, pressed,
                                             [weak = self.weak_from_this(), meeting](bool refused) {
                                                 const auto alive = weak.lock();
                                                 if (alive && !refused)
                                                     alive->model_.startRecording(meeting);
                                             });
    });
}

// The order of the checks decides the outcome: a meeting already starting or recording, then one
// already recorded, then the kill switch, then the stored answer, and last the start time.
void MeetingDecisions::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    const std::string& id = meeting.externalId;
    if (model_.recordingMeetingId() == id || model_.startingMeetingId() == id)
        return;
    // Refreshed before isRecorded is asked, since that check only looks at the ids already held.
    deps_.flows->refreshRecordedMeetings();
    if (model_.isRecorded(id)) {
        if (model_.pendingConsent() && model_.pendingConsent()->externalId == id)
            model_.setPendingConsent(std::nullopt);
        return;
    }
    const std::optional<ConsentDecision> decision = model_.consentDecisions().decision(id);
    // Tested before the missing-answer case, so an undecided meeting gets the error sentence
    // instead of a question. A skipped meeting gets no error, as it would not be recorded anyway.
    if (model_.killSwitchOn()) {
        if (decision && decision->outcome == ConsentOutcome::skip) {
            model_.setPendingConsent(std::nullopt);
        } else {
            model_.setLastError(decisionsKillSwitchSentence);
        }
        return;
    }
    if (!decision) {
        model_.setPendingConsent(meeting);
        return;
    }
    if (decision->outcome == ConsentOutcome::skip) {
        model_.setPendingConsent(std::nullopt);
        return;
    }
    // The skew is in fractional seconds and has to be cast to the clock's own tick. With a skew of
    // 2.5, a local 10:00:00 becomes 10:00:02.5.
    const Instant serverNow = deps_.now() + std::chrono::duration_cast<Instant::duration>(
                                                std::chrono::duration<double>(model_.pollClockSkew()));
    // Only an unpressed request for a future start is armed. For a 10:00:00 meeting, a local
    // 09:59:58 with a skew of 3 gives 10:00:01, so it starts now. A press, a missing start time or
    // a start equal to serverNow also goes straight to the start.
    if (!pressed && meeting.startsAt && *meeting.startsAt > serverNow) {
        // Passes on the disclosure version stored with the answer, not the current one, because
        // that is the text the user agreed to.
        deps_.flows->armMeeting(meeting, decision->disclosureTextVersion, deps_.now());
        return;
    }
    deps_.flows->startAgreedRecording(meeting, decision->disclosureTextVersion, pressed);
}

}  // namespace ruzovired
