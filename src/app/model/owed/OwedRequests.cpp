/*
 * Sends the closes and cancels owed for ad-hoc meetings and runs the periodic pass that drains the
 * feeds and sweeps uploads. With a drain, retire() records the debt first and then starts a drain
 * limited to it; without one, the request is sent a single time. Model reads, the drain and the
 * task table belong to the main thread, so whatever a worker needs is copied into its closure
 * beforehand and results come back by a post to the main executor. Most requests go through
 * startTrackedTask(), which lets cancelTasks() reach them.
 */
#include "model/owed/OwedRequests.h"

#include <chrono>
#include <stdexcept>
#include <string_view>

#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocOwedStore.h"
#include "consent/AuthorizationClient.h"
#include "consent/RevocationReason.h"
#include "model/RequiredCollaborator.h"
#include "model/owed/OwedRequestsModel.h"
#include "recordings/ElectionLoop.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "transcripts/RevocationSyncLoop.h"
#include "transcripts/TranscriptDeliveryLoop.h"
#include "upload/UploadOutcomeSweep.h"

namespace ruzovired {
namespace {

const SystemLog& owedLog() {
    // Built on first use; initialization of a local static is thread-safe, which matters because
    // workers log through it too.
    static const SystemLog log("pairing");
    return log;
}

std::string owedDescription(const std::exception& error) {
    return error.what();
}

}  // namespace

OwedRequests::OwedRequests(Dependencies dependencies, OwedRequestsModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("OwedRequests", deps_.mainExecutor, "a main executor");
    requireCollaborator("OwedRequests", deps_.background, "a background executor");
    requireCollaborator("OwedRequests", deps_.now, "a clock");
}

// The work runs on a worker with its own stop; its continuation, and the removal of its entry, run
// on the main thread only while the flow is there. The teardown stops every entry and empties the
// table at once.
Uuid OwedRequests::startTrackedTask(std::function<void(std::stop_token)> work, std::function<void()> then) {
    const Uuid key = Uuid::random();
    // Shared between the table and the worker, so clearing the table does not destroy the source
    // the worker still reads.
    auto stop = std::make_shared<std::stop_source>();
    // Entered before the post, so a cancel that comes before the worker starts still reaches the
    // task.
    tasks_[key] = TrackedTask{stop};
    std::weak_ptr<OwedRequests> weak = weak_from_this();
    deps_.background->post(
        [weak, main = deps_.mainExecutor, key, stop, work = std::move(work), then = std::move(then)] {
            // Nothing here catches, so the work has to handle its own exceptions; one that escaped
            // would skip the post below, and with it the continuation and the removal of the
            // entry.
            work(stop->get_token());
            main->post([weak, key, then] {
                // A cancelled task also gets here. If the flow is alive its continuation still
                // runs, and erasing a key that cancelTasks() has already cleared does nothing. The
                // locked pointer keeps the flow alive throughout.
                const auto self = weak.lock();
                if (!self)
                    return;
                if (then)
                    then();
                self->tasks_.erase(key);
            });
        });
    return key;
}

void OwedRequests::cancelTasks() {
    // This only asks: a worker goes on until it next looks at its token, and nothing here waits
    // for it.
    for (auto& [key, task] : tasks_)
        task.stop->request_stop();
    tasks_.clear();
}

void OwedRequests::owe(const std::string& externalId, AdhocOwedAction action) {
    if (!drain_)
        return;
    // A failed write is logged and swallowed, so retire() still goes on to start its drain.
    try {
        drain_->store().record(externalId, action, deps_.now());
    } catch (const std::exception& error) {
        owedLog().error("adhoc-owed: could not record \u2014 " + owedDescription(error));
    }
}

std::optional<Uuid> OwedRequests::kickDrain(const AdhocOwedDrain::Scope& scope, OnAttempts onAttempts) {
    const auto client = model_.adhocClient();
    // Without a client nothing is sent and onAttempts is not called; a debt already recorded stays
    // in the store for a later pass.
    if (!drain_ || !client)
        return std::nullopt;
    return trackDrain(drain_, client, model_.authorizationClient(), model_.pairingIdentity(), scope,
                      std::move(onAttempts));
}

Uuid OwedRequests::trackDrain(std::shared_ptr<AdhocOwedDrain> drain,
                              std::shared_ptr<AdhocMeetingClient> client,
                              std::shared_ptr<AuthorizationClient> authorization, PairingIdentity identity,
                              AdhocOwedDrain::Scope scope, OnAttempts onAttempts) {
    // The worker fills this vector and the continuation reads it. The continuation is posted only
    // after the work returns, so the two do not overlap and no lock is needed. The captured shared
    // pointers also keep alive the authorization client, which the drain receives as a raw
    // pointer.
    auto attempts = std::make_shared<std::vector<AdhocOwedDrain::Attempt>>();
    return startTrackedTask(
        [drain, client, authorization, identity, scope, attempts](std::stop_token stop) {
            *attempts = drain
                            ->drain(*client, std::chrono::system_clock::now(), scope, authorization.get(),
                                    identity, stop)
                            .retirements;
        },
        [onAttempts = std::move(onAttempts), attempts] {
            if (onAttempts)
                onAttempts(*attempts);
        });
}

// Without a drain nothing is owed: the retirement goes out once, and what fails is only logged and
// handed to the caller.
std::optional<Uuid> OwedRequests::sendOnce(const std::string& externalId, AdhocOwedAction action,
                                           bool revoking, OnAttempts onAttempts) {
    const auto client = model_.adhocClient();
    if (!client)
        return std::nullopt;
    struct Sent {
        bool cancelled = false;
        std::exception_ptr error;
    };
    auto sent = std::make_shared<Sent>();
    // Left null when no revocation is owed, which makes the worker skip the revoke step.
    auto authorization = revoking ? model_.authorizationClient() : nullptr;
    return startTrackedTask(
        [client, authorization, externalId, action, sent](std::stop_token stop) {
            // The revocation goes first, but its failure does not hold back the close or cancel
            // that follows.
            if (!stop.stop_requested() && authorization) {
                try {
                    authorization->revoke(externalId, RevocationReason::discard, stop);
                } catch (const std::exception& error) {
                    owedLog().error("adhoc: discard revoke failed with no owed drain \u2014 " +
                                    owedDescription(error));
                }
            }
            // Looked at again because the stop may have come during the revoke. From here a
            // cancelled task reports nothing to the caller, whereas a stop that comes during the
            // request below is reported with whatever outcome the request had.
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
                // Kept as an exception pointer so that it can cross to the main thread; a null one
                // in the attempt means the request went through.
                sent->error = std::current_exception();
                owedLog().error(std::string("adhoc: ") +
                                (action == AdhocOwedAction::close ? "close" : "cancel") +
                                " failed with no owed drain \u2014 " + owedDescription(error));
            }
        },
        [externalId, action, sent, onAttempts = std::move(onAttempts)] {
            if (sent->cancelled || !onAttempts)
                return;
            onAttempts({AdhocOwedDrain::Attempt{externalId, action, sent->error}});
        });
}

std::optional<Uuid> OwedRequests::retire(const std::string& externalId, AdhocOwedAction action,
                                         OnAttempts onAttempts) {
    // Taken once, before the paths split, because both need the answer and the call may use up the
    // pending revocation.
    const bool revoking = model_.takeDiscardRevocation(externalId);
    if (drain_) {
        // Recorded before the drain starts, so the drain finds it in the store. For "m1" with
        // close, the scope is onlyDiscard("m1", close) if a revocation was taken and only("m1",
        // close) if not.
        owe(externalId, action);
        return kickDrain(revoking ? AdhocOwedDrain::Scope::onlyDiscard(externalId, action)
                                  : AdhocOwedDrain::Scope::only(externalId, action),
                         std::move(onAttempts));
    }
    return sendOnce(externalId, action, revoking, std::move(onAttempts));
}

// Waits for the launch replay and runs the outcome sweep on a worker; a replay of unreported
// recordings follows only when the sweep re-armed an upload or a redrive is due, and only while the
// flow and the same election are there.
std::function<void()> OwedRequests::sweepAndReplay(std::stop_token stop) {
    // The captures are read now, on the main thread, not when the returned function runs; by then
    // the model may hold other loops, which is why the election is compared again below.
    return [self = weak_from_this(), main = deps_.mainExecutor, background = deps_.background, stop,
            replay = model_.reportReplay(), sweep = model_.uploadOutcomeSweep(),
            election = model_.electionLoop()] {
        background->post([self, main, stop, replay, sweep, election] {
            // Waiting on a shared future without a state is undefined, so an empty one is skipped.
            if (replay.valid())
                replay.wait();
            bool rearmed = false;
            // One re-armed upload is enough: a count of 3 or 1 gives true, 0 leaves the replay to
            // the redrive check.
            if (sweep && !stop.stop_requested())
                rearmed = sweep->run().rearmed > 0;
            const bool redriveDue = election && election->hasDueRedrive(std::chrono::system_clock::now());
            if (!rearmed && !redriveDue)
                return;
            main->post([self, election] {
                const auto flow = self.lock();
                if (!flow || !election || flow->model_.electionLoop() != election)
                    return;
                // The replay runs under the new task's own token, so cancelTasks() can stop it.
                flow->startTrackedTask(
                    [election](std::stop_token token) { election->replayUnreported(token); }, {});
            });
        });
    };
}

// The feeds drain first, then the owed ad-hoc requests go out in their own tracked pass, then the
// sweep. A flow that went away meanwhile skips the steps that need it; the drains and the sweep
// still run.
void OwedRequests::runPollDrainPass() {
    const auto stop = model_.pipelineStop();
    std::weak_ptr<OwedRequests> weak = weak_from_this();
    deps_.background->post([weak, main = deps_.mainExecutor, stop, identity = model_.pairingIdentity(),
                            sweepAndReplay = sweepAndReplay(stop), revocations = model_.revocationSyncLoop(),
                            transcripts = model_.transcriptDeliveryLoop(), drain = drain_,
                            client = model_.adhocClient(), authorization = model_.authorizationClient()] {
        revocations->drain(stop);
        transcripts->drain(stop);
        // Back to the main thread, because drain_ and the task table may only be touched there.
        main->post([weak, identity, sweepAndReplay, drain, client, authorization] {
            const auto self = weak.lock();
            // A drain that was replaced while the feeds were draining is not started; the new one
            // is left to a later pass.
            if (self && drain && client && self->drain_ == drain)
                self->trackDrain(drain, client, authorization, identity, AdhocOwedDrain::Scope::poll(), {});
            // Stands outside the condition so that it runs without the flow too. It is queued
            // after the owed drain, but nothing here waits for that drain to finish.
            sweepAndReplay();
        });
    });
}

}  // namespace ruzovired
