/*
 * Carries one poll outcome into the model: session state first, then the feed and the recorded
 * meetings, then the kill switch, then the delivery work, and last the polled meetings themselves.
 * The model's fields are read and set on the main executor, while listing, writing and draining go
 * to the background executor with copied pointers and values. The kill switch has to be settled
 * before applyPoll, which receives its negated flag. A drain pass hops between both executors, so
 * each return to main checks that the model still exists and still holds the same objects.
 */
#include <chrono>

#include "auth/CredentialStore.h"
#include "auth/RuzoviredIdentity.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AuthorizationClient.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealthRuntime.h"
#include "library/model/MeetingsFeedMonitor.h"
#include "meetings/MeetingEnrichment.h"
#include "meetings/people/MeetingPeople.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "recordings/ElectionLoop.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "transcripts/RevocationSyncLoop.h"
#include "transcripts/TranscriptDeliveryLoop.h"
#include "upload/UploadOutcomeSweep.h"

namespace ruzovired {
namespace {

template <class Case>
bool pollOutcomeIs(const MeetingPoller::PollOutcome& outcome) {
    return std::holds_alternative<Case>(outcome.value);
}

// Written beside the recordings on a worker: the model is never touched there.
void writeMeetingEnrichment(RecordingStore& store, const std::vector<RuzoviredMeeting>& meetings,
                            const std::optional<std::string>& selfEmail) {
    const SystemLog log("meetings");
    RecordingStore::ListResult listed;
    try {
        listed = store.list();
    } catch (const std::exception& error) {
        log.notice("enrichment: could not list recordings \u2014 " + std::string(error.what()));
        return;
    }
    const auto now = std::chrono::system_clock::now();
    for (const auto& [itemId, enrichment] : MeetingEnrichment::updates(listed.items, meetings, now)) {
        // Each write has its own try, so a recording that cannot be written is logged and the loop
        // goes on.
        try {
            store.writeEnrichment(enrichment, itemId);
        } catch (const std::exception& error) {
            log.notice("enrichment: could not write " + itemId.string() + " \u2014 " + error.what());
        }
    }
    // Works from the same listing as the loop above, so what that loop has just written does not
    // show here.
    for (const auto& people : MeetingPeople::updates(listed.items, meetings, selfEmail)) {
        try {
            store.writePeople(people.names, people.recordingId);
        } catch (const std::exception& error) {
            log.notice("people: could not write " + people.recordingId.string() + " \u2014 " + error.what());
        }
    }
}

}  // namespace

void MenuBarModel::applyPollOutcome(const MeetingPoller::PollOutcome& outcome,
                                    const std::shared_ptr<MeetingPolling>& poller) {
    // Only two outcomes speak about the session: a completed poll clears the expired flag, and one
    // skipped for repair sets it. With any other outcome the flag stays as it was.
    const bool polled = pollOutcomeIs<MeetingPoller::PollOutcome::Polled>(outcome);
    if (polled || pollOutcomeIs<MeetingPoller::PollOutcome::SkippedRepairRequired>(outcome)) {
        setSessionExpired(!polled);
        syncExternalHealthReasons();
    }
    meetingsFeed_->apply(outcome);
    refreshRecordedMeetings();

    // The disabled flag is kept both in killSwitch_ and in killSwitchDisabled_. The copy takes the
    // latter before observing, and both are written back so that they agree.
    KillSwitchState observed = killSwitch_;
    observed.isDisabled = killSwitchDisabled_;
    const bool switched = observed.observe(outcome.killSwitchSignal(), deps_.now());
    killSwitch_ = observed;
    killSwitchDisabled_ = observed.isDisabled;
    if (switched) {
        syncExternalHealthReasons();
        if (killSwitchDisabled_) {
            stopRecording(CaptureStopReason::killSwitch);
            setPendingConsent(std::nullopt);
        } else if (lastError_ == KillSwitchState::userFacingSentence) {
            // Only the kill switch's own sentence is cleared when recording is allowed again; an
            // unrelated error stays visible.
            setLastError(std::nullopt);
        }
    }
    // Set on every outcome, not just on a change.
    killSwitchMirror_.set(killSwitchDisabled_);

    // The pass dereferences both loops on the worker without a check, so neither may be null here.
    if (polled && transcriptDeliveryLoop_ && revocationSyncLoop_)
        runPollDrainPass(true);

    const MeetingPoller::PollSnapshot snapshot =
        poller ? poller->pollSnapshot() : MeetingPoller::PollSnapshot{};
    if (polled)
        keepMeetingEnrichment(snapshot.meetings);
    applyPoll(snapshot.meetings, snapshot.now, !killSwitchDisabled_);
}

void MenuBarModel::keepMeetingEnrichment(const std::vector<RuzoviredMeeting>& meetings) {
    // An empty poll has nothing to match against recordings, so the store is not even listed.
    if (!recordingStore_ || meetings.empty())
        return;
    std::optional<std::string> selfEmail;
    if (store_) {
        if (const auto identity = RuzoviredIdentity::load(*store_))
            selfEmail = identity->email;
    }
    // The meetings and the address are copied into the task, which therefore needs nothing from
    // the model.
    deps_.background->post([store = recordingStore_, meetings, selfEmail] {
        writeMeetingEnrichment(*store, meetings, selfEmail);
    });
}

// The feeds drain first, then the owed ad-hoc requests go out in their own tracked pass, then the
// launch replay is waited for and the outcome sweep runs; a replay of unreported recordings
// follows only when the sweep re-armed an upload or a redrive is due. A model that went away
// meanwhile skips the steps that need it; the drains and the sweep still run.
void MenuBarModel::runPollDrainPass(bool wired) {
    if (!wired)
        return;
    const auto stop = pipelineStop_.get_token();
    const auto main = deps_.mainExecutor;
    const auto background = deps_.background;
    const PairingIdentity identity = store_ ? PairingIdentity::current(*store_) : PairingIdentity::unknown();
    QPointer<MenuBarModel> self(this);
    // Holds its own copies of the replay, sweep and election, so the sweep can run after the model
    // is gone.
    auto sweepAndReplay = [self, main, background, stop, replay = reportReplay_, sweep = uploadOutcomeSweep_,
                           election = electionLoop_] {
        background->post([self, main, stop, replay, sweep, election] {
            // Waiting on a future without shared state is undefined, hence the check. The wait
            // blocks this worker, not the main thread.
            if (replay.valid())
                replay.wait();
            bool rearmed = false;
            // Stop is tested after the wait because it may have been requested during it.
            if (sweep && !stop.stop_requested())
                rearmed = sweep->run().rearmed > 0;
            const bool redriveDue = election && election->hasDueRedrive(std::chrono::system_clock::now());
            // With nothing re-armed and no redrive due the pass ends here; two re-armed uploads,
            // or one due redrive alone, go on to the replay.
            if (!rearmed && !redriveDue)
                return;
            main->post([self, election] {
                // If the election loop was replaced meanwhile, the replay for the old one is
                // dropped.
                if (!self || !election || self->electionLoop_ != election)
                    return;
                self->startTrackedTask(
                    [election](std::stop_token token) { election->replayUnreported(token); }, {});
            });
        });
    };
    background->post([self, main, stop, identity, sweepAndReplay, revocations = revocationSyncLoop_,
                      transcripts = transcriptDeliveryLoop_, drain = adhocOwedDrain_, client = adhocClient_,
                      authorization = authorizationClient_] {
        revocations->drain(stop);
        transcripts->drain(stop);
        main->post([self, identity, sweepAndReplay, drain, client, authorization] {
            if (self && drain && client && self->adhocOwedDrain_ == drain)
                self->trackAdhocOwedDrain(drain, client, authorization, identity,
                                          AdhocOwedDrain::Scope::poll(), {});
            // Stands outside the condition, so it runs even when the ad-hoc step was skipped.
            sweepAndReplay();
        });
    });
}

}  // namespace ruzovired
