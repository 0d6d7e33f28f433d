/*
 * Sends the requests the model owes the server for ad-hoc meetings, and runs the pass of drains
 * that goes with a poll. Retiring a meeting records the request and kicks a drain where there is
 * one, and otherwise sends it once directly. Both routes go through startTrackedTask, which does
 * the blocking work on a worker and brings the result back to the main thread. The task table
 * belongs to the main thread, so workers touch it only by posting there. Results cross over in
 * shared objects that the worker fills before the continuation is posted.
 */
#include <chrono>

#include "auth/CredentialStore.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocOwedStore.h"
#include "consent/AuthorizationClient.h"
#include "consent/RevocationReason.h"
#include "model/MenuBarModel.h"
#include "recordings/ElectionLoop.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "transcripts/RevocationSyncLoop.h"
#include "transcripts/TranscriptDeliveryLoop.h"
#include "upload/UploadOutcomeSweep.h"

namespace ruzovired {
namespace {

const SystemLog& owedLog() {
    static const SystemLog log("pairing");
    return log;
}

std::string owedDescription(const std::exception& error) {
    return error.what();
}

}  // namespace

// The work runs on a worker with its own stop; its continuation, and the removal of its entry, run
// on the main thread only while the model is there. The teardown stops every entry and empties the
// table at once.
Uuid MenuBarModel::startTrackedTask(std::function<void(std::stop_token)> work,
                                    std::function<void(MenuBarModel&)> then) {
    const Uuid key = Uuid::random();
    // Shared with the worker, so the stop state outlives the table entry when cancelElectionTasks
    // clears the table under running work.
    auto stop = std::make_shared<std::stop_source>();
    // Entered before the work is posted, so a cancel reaches work that has not begun yet.
    electionTasks_[key] = TrackedTask{stop};
    QPointer<MenuBarModel> self(this);
    deps_.background->post(
        [self, main = deps_.mainExecutor, key, stop, work = std::move(work), then = std::move(then)] {
            // The stop is only a request: the work has to look at its token, and the continuation
            // is posted once the work returns.
            work(stop->get_token());
            main->post([self, key, then] {
                if (!self)
                    return;
                // Runs after a cancel too, as long as the model lives. A continuation that must
                // stay quiet then has to carry its own mark, as sendAdhocOnce does with cancelled.
                if (then)
                    then(*self);
                // The entry stays in the table while the continuation runs; after a cancel the key
                // is already gone and this erases nothing.
                self->electionTasks_.erase(key);
            });
        });
    return key;
}

// Does not wait for the workers: they may still be running when this returns, and find out through
// their tokens.
void MenuBarModel::cancelElectionTasks() {
    for (auto& [key, task] : electionTasks_)
        task.stop->request_stop();
    electionTasks_.clear();
}

void MenuBarModel::oweAdhoc(const std::string& externalId, AdhocOwedAction action) {
    if (!adhocOwedDrain_)
        return;
    // A request that could not be recorded is logged and goes no further, so the caller continues
    // as if it had been; retireAdhocMeeting still kicks its drain.
    try {
        adhocOwedDrain_->store().record(externalId, action, deps_.now());
    } catch (const std::exception& error) {
        owedLog().error("adhoc-owed: could not record \u2014 " + owedDescription(error));
    }
}

std::optional<Uuid> MenuBarModel::kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope,
                                                     OnAttempts onAttempts) {
    // With no task started, onAttempts is never called; a request already recorded is not touched
    // here.
    if (!adhocOwedDrain_ || !adhocClient_)
        return std::nullopt;
    // The identity is read now, before the work is queued, so the pass keeps the pairing it was
    // started under even if the store changes meanwhile.
    return trackAdhocOwedDrain(adhocOwedDrain_, adhocClient_, authorizationClient_,
                               store_ ? PairingIdentity::current(*store_) : PairingIdentity::unknown(), scope,
                               std::move(onAttempts));
}

Uuid MenuBarModel::trackAdhocOwedDrain(std::shared_ptr<AdhocOwedDrain> drain,
                                       std::shared_ptr<AdhocMeetingClient> client,
                                       std::shared_ptr<AuthorizationClient> authorization,
                                       PairingIdentity identity, AdhocOwedDrain::Scope scope,
                                       OnAttempts onAttempts) {
    // Written by the worker and read by the continuation, which is posted only after the write, so
    // no lock is needed.
    auto attempts = std::make_shared<std::vector<AdhocOwedDrain::Attempt>>();
    return startTrackedTask(
        [drain, client, authorization, identity, scope, attempts](std::stop_token stop) {
            *attempts = drain
                            ->drain(*client, std::chrono::system_clock::now(), scope, authorization.get(),
                                    identity, stop)
                            .retirements;
        },
        [onAttempts = std::move(onAttempts), attempts](MenuBarModel&) {
            if (onAttempts)
                onAttempts(*attempts);
        });
}

// Without a drain nothing is owed: the retirement goes out once, and what fails is only logged and
// handed to the caller.
std::optional<Uuid> MenuBarModel::sendAdhocOnce(const std::string& externalId, AdhocOwedAction action,
                                                bool revoking, OnAttempts onAttempts) {
    if (!adhocClient_)
        return std::nullopt;
    struct Sent {
        bool cancelled = false;
        std::exception_ptr error;
    };
    auto sent = std::make_shared<Sent>();
    // Null when no revocation is due, which makes the worker skip the revoke.
    auto authorization = revoking ? authorizationClient_ : nullptr;
    return startTrackedTask(
        [client = adhocClient_, authorization, externalId, action, sent](std::stop_token stop) {
            if (!stop.stop_requested() && authorization) {
                try {
                    // Goes out before the close or cancel. Its failure is logged only and does not
                    // reach the attempt handed to the caller.
                    authorization->revoke(externalId, RevocationReason::discard, stop);
                } catch (const std::exception& error) {
                    owedLog().error("adhoc: discard revoke failed with no owed drain \u2014 " +
                                    owedDescription(error));
                }
            }
            // Asked again because a stop may have come during the revoke. Only a stop seen here
            // counts as cancelled; if one comes later and the request throws, that is reported as
            // the attempt's error.
            if (stop.stop_requested()) {
                sent->cancelled = true;
                return;
            }
            try {
                if (action == AdhocOwedAction::close) {
                    client->close(externalId, std::nullopt, true, stop);
                } else {
                    client->cancel(externalId, stop);
                }
            } catch (const std::exception& error) {
                // Keeps the exception itself, so the caller can inspect it on the main thread; a
                // null error in the attempt means that the request did not throw.
                sent->error = std::current_exception();
                owedLog().error(std::string("adhoc: ") +
                                (action == AdhocOwedAction::close ? "close" : "cancel") +
                                " failed with no owed drain \u2014 " + owedDescription(error));
            }
        },
        [externalId, action, sent, onAttempts = std::move(onAttempts)](MenuBarModel&) {
            if (sent->cancelled || !onAttempts)
                return;
            onAttempts({AdhocOwedDrain::Attempt{externalId, action, sent->error}});
        });
}

std::optional<Uuid> MenuBarModel::retireAdhocMeeting(const std::string& externalId, AdhocOwedAction action,
                                                     OnAttempts onAttempts) {
    // Asked before the routes part, since both need the answer: the drain takes it as its scope,
    // the single send as a flag.
    const bool revoking = stops_->takeDiscardRevocation(externalId);
    if (adhocOwedDrain_) {
        // Recorded before the kick, so that the pass starts with the request already in the store.
        oweAdhoc(externalId, action);
        return kickAdhocOwedDrain(revoking ? AdhocOwedDrain::Scope::onlyDiscard(externalId, action)
                                           : AdhocOwedDrain::Scope::only(externalId, action),
                                  std::move(onAttempts));
    }
    return sendAdhocOnce(externalId, action, revoking, std::move(onAttempts));
}

// The feeds drain first, then the owed ad-hoc requests go out in their own tracked pass, then the
// launch replay is waited for and the outcome sweep runs; a replay of unreported recordings
// follows only when the sweep re-armed an upload or a redrive is due. A model that went away
// meanwhile skips the steps that need it; the drains and the sweep still run.
void MenuBarModel::runPollDrainPass(bool wired) {
    if (!wired)
        return;
    // The token, executors and loops are copied here on the main thread; the workers then need
    // nothing from the model and can finish after it is gone.
    const auto stop = pipelineStop_.get_token();
    const auto main = deps_.mainExecutor;
    const auto background = deps_.background;
    const PairingIdentity identity = store_ ? PairingIdentity::current(*store_) : PairingIdentity::unknown();
    QPointer<MenuBarModel> self(this);
    auto sweepAndReplay = [self, main, background, stop, replay = reportReplay_, sweep = uploadOutcomeSweep_,
                           election = electionLoop_] {
        background->post([self, main, stop, replay, sweep, election] {
            // Blocks until the launch replay has ended, which is why this part runs on a worker
            // and not on the main thread.
            if (replay.valid())
                replay.wait();
            bool rearmed = false;
            // A stop skips the sweep and leaves rearmed false, but the redrive below is still
            // looked at. For example, a sweep with rearmed 0 and no redrive due ends the pass
            // here.
            if (sweep && !stop.stop_requested())
                rearmed = sweep->run().rearmed > 0;
            const bool redriveDue = election && election->hasDueRedrive(std::chrono::system_clock::now());
            if (!rearmed && !redriveDue)
                return;
            main->post([self, election] {
                // A model that holds another election loop by now must not track a replay of the
                // old one.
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
        // Neither loop is tested for null, so a caller passing wired as true must have both in
        // place. They drain one after the other on this worker.
        revocations->drain(stop);
        transcripts->drain(stop);
        // Back to the main thread, because tracking a task writes the model's table and the drain
        // must be compared with the one it holds now.
        main->post([self, identity, sweepAndReplay, drain, client, authorization] {
            if (self && drain && client && self->adhocOwedDrain_ == drain)
                self->trackAdhocOwedDrain(drain, client, authorization, identity,
                                          AdhocOwedDrain::Scope::poll(), {});
            // Queued without waiting for the owed requests, which run as a task of their own.
            sweepAndReplay();
        });
    });
}

}  // namespace ruzovired
