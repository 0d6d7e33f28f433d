/*
 * Stores the record or skip answer for a meeting and carries it out by arming it, starting it or
 * dropping the pending question. A skip is kept twice, in the consent decisions and in the
 * coordinator behind meetingPrompts_, and the meeting rows are reshaped after the second write.
 * recordRequested sorts a request to record by kill switch, stored answer and start time into
 * asking, arming or starting. Starts are posted to the main loop, so they run after the caller has
 * returned and work on copies of the meeting.
 */
#include <algorithm>
#include <chrono>

#include "consent/AuthorizationStore.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingPrompts.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

// The result points into the given vector and is valid only as long as that vector is unchanged.
// Null means the id is not there.
const RuzoviredMeeting* decisionsFind(const std::vector<RuzoviredMeeting>& meetings, const std::string& id) {
    const auto found = std::find_if(meetings.begin(), meetings.end(), [&id](const RuzoviredMeeting& meeting) {
        return meeting.externalId == id;
    });
    return found == meetings.end() ? nullptr : &*found;
}

constexpr const char* decisionsKillSwitchSentence =
    "Recording is paused for your organization — ask an admin to re-enable it.";

// A question about a different meeting is left standing.
void clearPendingConsentFor(MenuBarModel& model, const std::string& meetingId) {
    if (model.pendingConsent() && model.pendingConsent()->externalId == meetingId)
        model.setPendingConsent(std::nullopt);
}

}  // namespace

// Decisions are written before any follow-up starts; a failed write is not reported (a skip that
// failed is still honoured for this process by the decisions themselves).
void MenuBarModel::armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                              Instant decidedAt) {
    auto& decisions = consentDecisions();
    if (decisions.hasStore()) {
        decisions.trySave(ConsentDecision(meeting.externalId, ConsentOutcome::record, meeting.attendeeSetHash,
                                          decidedAt, disclosureTextVersion));
    }
    // Arming is brought up to date even when there is no store to save to. The rows follow in a
    // later turn of the main loop.
    updateArming(pollClockNow());
    postToMain([](MenuBarModel& model) { model.reshapeRowsFromLastSnapshot(); });
}

void MenuBarModel::skipMeeting(const RuzoviredMeeting& meeting) {
    auto& decisions = consentDecisions();
    if (decisions.hasStore()) {
        decisions.trySave(ConsentDecision(meeting.externalId, ConsentOutcome::skip, meeting.attendeeSetHash,
                                          deps_.now(), currentDisclosureTextVersion));
    }
    // Only this meeting's question is withdrawn; skipping one meeting must not answer for another.
    if (pendingConsent_ && pendingConsent_->externalId == meeting.externalId)
        setPendingConsent(std::nullopt);
    postToMain([id = meeting.externalId](MenuBarModel& model) { model.writeCoordinatorSkipAndReshape(id); });
}

void MenuBarModel::skipConsent() {
    if (!pendingConsent_)
        return;
    // Taken as a copy, since clearing the pending consent would destroy the meeting still needed
    // for the decision below.
    const RuzoviredMeeting meeting = *pendingConsent_;
    setPendingConsent(std::nullopt);
    // An ad-hoc meeting never gets a stored answer.
    if (meeting.externalId.starts_with("adhoc-"))
        return;
    auto& decisions = consentDecisions();
    if (decisions.hasStore()) {
        decisions.trySave(ConsentDecision(meeting.externalId, ConsentOutcome::skip, meeting.attendeeSetHash,
                                          deps_.now(), currentDisclosureTextVersion));
    }
    postToMain([id = meeting.externalId](MenuBarModel& model) { model.writeCoordinatorSkipAndReshape(id); });
}

void MenuBarModel::skipNextMeeting() {
    const auto next = nextMeetingExternalId();
    if (!next)
        return;
    // If the next meeting is not in the last poll, nothing is skipped.
    if (const auto* meeting = decisionsFind(lastPolledMeetings_, *next))
        skipMeeting(*meeting);
}

// Without a poller there is no snapshot to reshape from, and nothing re-arms until the next poll.
void MenuBarModel::unskipMeeting(const std::string& meetingExternalId) {
    // Both places that hold the skip have to forget it. If the coordinator kept its copy, the
    // reshaped rows would still show the meeting as skipped, so the reshape is passed as the
    // follow-up to that step.
    consentDecisions().tryForget(meetingExternalId);
    QPointer<MenuBarModel> self(this);
    meetingPrompts_->onWorker(
        [meetingExternalId](MeetingNotificationCoordinator& coordinator) {
            coordinator.forgetDecision(meetingExternalId);
        },
        [self] {
            if (self && self->meetingPoller())
                self->reshapeRowsFromLastSnapshot();
        });
}

void MenuBarModel::commitConfirmed(const RuzoviredMeeting& meeting, Instant decidedAt) {
    // Set before the start is posted, so that a second request arriving in between finds a start
    // under way and is turned away.
    setStartingMeetingId(meeting.externalId);
    postToMain([meeting, decidedAt](MenuBarModel& model) {
        model.mintAndStart(meeting, currentDisclosureTextVersion, decidedAt, true);
    });
}

// The rows read the skip back from the coordinator's decisions, so they are reshaped once it is
// stored; the skip's outcome asks nothing of the model.
void MenuBarModel::writeCoordinatorSkipAndReshape(const std::string& meetingExternalId) {
    QPointer<MenuBarModel> self(this);
    meetingPrompts_->skipThen(meetingExternalId, [self] {
        if (self)
            self->reshapeRowsFromLastSnapshot();
    });
}

void MenuBarModel::reshapeRowsFromLastSnapshot() {
    if (const auto& poller = meetingPoller()) {
        const auto snapshot = poller->pollSnapshot();
        // Applies the last snapshot again with the time that belongs to it, without asking for a
        // new poll. The last argument is false while the kill switch is on.
        applyPoll(snapshot.meetings, snapshot.now, !killSwitchDisabled_);
        return;
    }
    updateArming(pollClockNow());
}

void MenuBarModel::startAgreedRecording(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                                        bool pressed) {
    postToMain([meeting, disclosureTextVersion, pressed](MenuBarModel& model) {
        // Looked up when the posted call runs, not when it was requested. Without a usable
        // authorization a new one is minted on the way to the start; with one, the pre-meeting
        // check alone decides whether recording starts.
        if (!model.hasUsableAuthorization(meeting.externalId)) {
            model.mintAndStart(meeting, disclosureTextVersion, model.deps_.now(), pressed);
            return;
        }
        QPointer<MenuBarModel> self(&model);
        model.armingPass().refusedByPreMeetingCheck(meeting, pressed, [self, meeting](bool refused) {
            if (self && !refused)
                self->startRecording(meeting);
        });
    });
}

bool MenuBarModel::hasUsableAuthorization(const std::string& meetingExternalId) const {
    // A missing authorization store counts as having no authorization.
    return authorizations_ && authorizations_->usableAuthorization(meetingExternalId).has_value();
}

void MenuBarModel::recordRequested(const RuzoviredMeeting& meeting, bool pressed) {
    const std::string& id = meeting.externalId;
    // A repeated request for a meeting that is already recording or starting changes nothing.
    if (recordingMeetingId_ == id || startingMeetingId_ == id)
        return;
    // The recorded ids are refreshed before the test below; with a stale set a finished meeting
    // could be asked about or started again.
    deps_.flows->refreshRecordedMeetings();
    if (recordedMeetingIds_.contains(id)) {
        clearPendingConsentFor(*this, id);
        return;
    }
    const std::optional<ConsentDecision> decision = consentDecisions().decision(id);
    // Tested before the missing answer is handled, so no consent question is raised while
    // recording is paused. A meeting already skipped gets no error, only its question withdrawn.
    if (killSwitchDisabled_) {
        if (decision && decision->outcome == ConsentOutcome::skip) {
            setPendingConsent(std::nullopt);
        } else {
            setLastError(decisionsKillSwitchSentence);
        }
        return;
    }
    // No answer yet, so the meeting becomes the pending question and nothing starts.
    if (!decision) {
        setPendingConsent(meeting);
        return;
    }
    if (decision->outcome == ConsentOutcome::skip) {
        setPendingConsent(std::nullopt);
        return;
    }
    // The skew is in seconds and is added to the local clock. With a skew of 2.5 and a local time
    // of 10:00:00, server time is 10:00:02.5, so a meeting set for 10:00:02 has already begun and
    // is started rather than armed.
    const Instant serverNow = deps_.now() + std::chrono::duration_cast<Instant::duration>(
                                                std::chrono::duration<double>(pollClockSkew()));
    // Only an unpressed request for a future meeting is armed. A press starts early, and a meeting
    // without a start time is started at once.
    if (!pressed && meeting.startsAt && *meeting.startsAt > serverNow) {
        deps_.flows->armMeeting(meeting, decision->disclosureTextVersion, deps_.now());
        return;
    }
    deps_.flows->startAgreedRecording(meeting, decision->disclosureTextVersion, pressed);
}

}  // namespace ruzovired
