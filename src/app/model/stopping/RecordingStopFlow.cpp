/*
 * Ends a recording in three steps: a snapshot of session, item and meeting on the main thread, the
 * session's stop on the background executor, and a finishing step back on the main executor that
 * changes the model. When there is no capture to stop, the finishing step runs at once and the
 * worker is left out. A kept recording is offered for classification and closed on the server if
 * ad-hoc, then elected; a discarded one has its debts recorded first and its audio deleted last.
 * The flag stopping_ admits one stop at a time and holds back the work queued by afterStops until
 * the finishing step has run.
 */
#include "model/stopping/RecordingStopFlow.h"

#include <stdexcept>
#include <typeinfo>

#include "consent/AdhocMeetingClient.h"
#include "consent/DiscardMarkOwedStore.h"
#include "consent/RevocationOwedStore.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CaptureSessionControl.h"
#include "model/RequiredCollaborator.h"
#include "model/stopping/RecordingStopModel.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"
#include "support/Executor.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

const SystemLog& stopLog() {
    static const SystemLog log("pairing");
    return log;
}

constexpr std::string_view stopNotEndedPrefix =
    "Recording stopped, but the meeting couldn't be marked ended: ";
constexpr std::string_view stopNotDeletedPrefix = "Recording stopped, but the audio could not be deleted: ";

// True implies that the id holds a value, which callers rely on when they dereference it. The
// prefix is matched exactly: "adhoc-7" passes, while "Adhoc-7" and no id do not.
bool isAdhocMeeting(const std::optional<std::string>& meetingId) {
    return meetingId && meetingId->starts_with("adhoc-");
}

// Rethrows the stored exception to reach its message. The pointer must not be null; both callers
// pass either the exception just caught or one they have tested.
std::string stopDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

// The close owed for the meeting, through the drain when there is one, else sent once.
std::optional<std::string> sendAdhocClose(const std::string& meetingId, const AdhocMeetingClient& client,
                                          const std::shared_ptr<AdhocOwedDrain>& drain,
                                          const AuthorizationClient* authorization,
                                          const PairingIdentity& identity) {
    // The result is the text of the failure, so nothing means success. Without a drain the close
    // gets this single attempt.
    if (!drain) {
        try {
            client.close(meetingId, std::nullopt, true);
        } catch (...) {
            return stopDescription(std::current_exception());
        }
        return std::nullopt;
    }
    const auto result =
        drain->drain(client, std::chrono::system_clock::now(),
                     AdhocOwedDrain::Scope::only(meetingId, AdhocOwedAction::close), authorization, identity);
    // The scope names one meeting and one action, so only the first retirement is looked at. An
    // empty list counts as no failure.
    if (!result.retirements.empty() && result.retirements.front().error)
        return stopDescription(result.retirements.front().error);
    return std::nullopt;
}

}  // namespace

RecordingStopFlow::RecordingStopFlow(Dependencies dependencies, RecordingStopModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    // The health runtime is not required here because stopEnded tests it before use.
    requireCollaborator("RecordingStopFlow", deps_.mainExecutor, "a main executor");
    requireCollaborator("RecordingStopFlow", deps_.background, "a background executor");
    requireCollaborator("RecordingStopFlow", deps_.now, "a clock");
}

// Answers false both when the store says so and when it cannot be asked, so a caller that has
// already seen a failed stop treats an unreadable item as not saved.
bool RecordingStopFlow::isFinalized(const Uuid& itemId) const {
    const auto store = model_.recordingStore();
    if (!store)
        return false;
    try {
        return store->item(itemId).isFinalized;
    } catch (const std::exception&) {
        return false;
    }
}

// A session that no longer runs is still stopped while a meeting is held. Without a session there
// is nothing to stop even if a meeting id remains; the caller then goes straight to its finishing
// step.
bool RecordingStopFlow::Ending::hasCaptureToStop() const {
    return session && (session->isRunning() || meetingId);
}

// A second stop meanwhile has nothing left to stop.
std::optional<RecordingStopFlow::Ending> RecordingStopFlow::ending() const {
    if (stopping_) {
        stopLog().info("capture: a stop is already under way");
        return std::nullopt;
    }
    auto session = model_.recordingSession();
    // Read before the session is moved into the result below, as the pointer is empty after that.
    std::optional<Uuid> itemId = session ? session->itemId() : std::nullopt;
    return Ending{std::move(session), std::move(itemId), model_.recordingMeetingId()};
}

// The model stays as it was until the session has sealed the recording.
void RecordingStopFlow::stopAndKeep(CaptureStopReason reason) {
    const auto ended = ending();
    if (!ended)
        return;
    // The time is taken when the stop is asked for, not when sealing ends: a stop asked for at
    // 10:00:00 that takes four seconds is still offered for classification as stopped at 10:00:00.
    KeptStop stopped{ended->itemId, ended->meetingId, deps_.now(), std::nullopt};
    // Asked now because finishKeptStop clears the recording meeting before it offers the
    // classification.
    if (isAdhocMeeting(ended->meetingId))
        stopped.recordedAt = model_.classifyRecordedAt(ended->meetingId, stopped.at);
    if (ended->hasCaptureToStop()) {
        // The snapshot is copied into the callback, since this call has returned by the time the
        // worker is done.
        stopOnWorker(ended->session, reason,
                     [stopped](RecordingStopFlow& flow, const std::optional<std::string>& thrown) {
                         flow.finishKeptStop(stopped, thrown);
                     });
        return;
    }
    finishKeptStop(stopped, std::nullopt);
}

// `then` resumes on the main thread with the type of what the stop threw, and only then does work
// queued by `afterStops` run. The count of stops under way drops after the resumption is posted,
// so whoever waits for it (the quit) is behind it on the main loop.
void RecordingStopFlow::stopOnWorker(std::shared_ptr<CaptureSessionControl> session, CaptureStopReason reason,
                                     Stopped then) {
    // Set before the work is posted, so that a second request on the main thread is turned away
    // even if the worker has not begun. For the same reason the count is raised here and not on
    // the worker: a waiter never sees zero for a stop already asked for.
    stopping_ = true;
    // Read before the stop, which is what ends the running state; stopEnded needs the earlier
    // answer to decide whether to tell the health runtime.
    const bool wasRunning = session->isRunning();
    stops_->begin();
    // The worker holds the session and the count by shared pointer but the flow only weakly, so a
    // stop outlives the flow without keeping it alive.
    deps_.background->post([flow = weak_from_this(), main = deps_.mainExecutor, stops = stops_, session,
                            reason, wasRunning, then = std::move(then)] {
        std::optional<std::string> thrown;
        try {
            session->stop(reason);
        } catch (const std::exception& error) {
            // The dynamic type's name, in the form the platform gives it. It goes to the log, not
            // into the sentence shown to the user.
            thrown = typeid(error).name();
        }
        main->post([flow, wasRunning, thrown, then] {
            if (const auto self = flow.lock())
                self->stopEnded(wasRunning, thrown, then);
        });
        stops->end();
    });
}

void RecordingStopFlow::stopEnded(bool wasRunning, const std::optional<std::string>& thrown,
                                  const Stopped& then) {
    // Lowered before the finishing step and the queue: runAfterStops does nothing while the flag
    // is set. The finishing step comes before the queue, so queued work sees the model already
    // updated.
    stopping_ = false;
    if (wasRunning && deps_.healthRuntime)
        deps_.healthRuntime->sessionDidEnd();
    then(*this, thrown);
    runAfterStops();
}

// Called from a queued step while no stop is under way, this runs the new work at once, ahead of
// what is still in the queue.
void RecordingStopFlow::afterStops(std::function<void()> work) {
    if (stopping_) {
        afterStops_.push_back(std::move(work));
        return;
    }
    work();
}

// A queued step may start another stop; what is still queued then waits for that one too.
void RecordingStopFlow::runAfterStops() {
    while (!stopping_ && !afterStops_.empty()) {
        // The step leaves the queue before it runs, so it cannot run twice and may itself append
        // to the queue. With A and B queued, an A that starts a stop ends the loop, and B runs
        // when that stop has ended.
        auto work = std::move(afterStops_.front());
        afterStops_.erase(afterStops_.begin());
        work();
    }
}

void RecordingStopFlow::finishKeptStop(const KeptStop& stopped, const std::optional<std::string>& thrown) {
    const auto& itemId = stopped.itemId;
    const auto& meetingId = stopped.meetingId;
    if (thrown)
        stopLog().error("capture: stop threw \u2014 " + *thrown);
    // From here on the order matters: the old sentence is wiped before a new one can be set, and
    // the failed save is reported before the close is started, so that the close finds it
    // standing.
    model_.clearRecordingMeeting();
    if (meetingId)
        model_.setLastError(std::nullopt);
    // A stop that threw after the recording was finalized shows nothing, as the audio is kept; the
    // log line above is then the only trace.
    if (thrown && itemId && !isFinalized(*itemId))
        model_.setLastError("Recording stopped, but the recording could not be saved.");
    if (isAdhocMeeting(meetingId)) {
        model_.offerClassification(*meetingId, itemId, stopped.recordedAt, stopped.at);
        // The debt is handed to the model before the attempt is started, so a close that fails
        // comes after it was owed.
        model_.oweAdhoc(*meetingId, AdhocOwedAction::close);
        startAdhocClose(*meetingId);
    }
    model_.refreshRecordedMeetings();
    // Posted and not called, so the rows are shaped after this method has finished, the election
    // included.
    deps_.mainExecutor->post([flow = weak_from_this()] {
        if (const auto self = flow.lock())
            self->model_.reshapeRows();
    });
    if (itemId)
        model_.elect(*itemId);
}

// The first problem stays visible: a close that fails says so only when no other sentence stands
// when the close starts.
void RecordingStopFlow::startAdhocClose(const std::string& meetingId) {
    // Identity, clients and drain are read now, while the task is being built. A change of build
    // or pairing before it runs does not alter what this close is sent with.
    deps_.mainExecutor->post([flow = weak_from_this(), meetingId, identity = model_.pairingIdentity(),
                              client = model_.adhocClient(), drain = model_.adhocOwedDrain(),
                              authorization = model_.authorizationClient()] {
        const auto self = flow.lock();
        if (!self)
            return;
        // Decided once, before the request goes out. If the failed-save sentence stands, the close
        // is still sent but its own failure is not shown.
        const bool report = !self->model_.errorShown();
        if (!client) {
            if (report)
                self->model_.setLastError(std::string(stopNotEndedPrefix) + "not signed in.");
            return;
        }
        // The request runs off the main thread. The client was tested above and the captured
        // shared pointer keeps it alive; the authorization client may be null and is passed on as
        // a plain pointer.
        self->deps_.background->post([flow, main = self->deps_.mainExecutor, meetingId, identity, client,
                                      drain, authorization, report] {
            const auto failure = sendAdhocClose(meetingId, *client, drain, authorization.get(), identity);
            if (!failure || !report)
                return;
            main->post([flow, failure] {
                if (const auto self = flow.lock())
                    self->model_.setLastError(std::string(stopNotEndedPrefix) + *failure);
            });
        });
    });
}

// The kind of meeting picks the debt: "adhoc-7" owes a revocation, another meeting id owes a
// discard mark, and a recording without a meeting owes nothing.
void RecordingStopFlow::stopAndDiscard() {
    const auto ended = ending();
    if (!ended)
        return;
    const auto& itemId = ended->itemId;
    const auto& meetingId = ended->meetingId;
    // What the server is owed is written before anything stops.
    bool markOwed = false;
    if (isAdhocMeeting(meetingId)) {
        oweDiscardRevocation(*meetingId);
    } else if (meetingId) {
        markOwed = oweDiscardMark(*meetingId);
    }
    if (ended->hasCaptureToStop()) {
        // The audio is deleted afterwards whatever the stop did.
        stopOnWorker(
            ended->session, CaptureStopReason::discarded,
            [itemId, meetingId, markOwed](RecordingStopFlow& flow, const std::optional<std::string>&) {
                // Item and meeting were copied into the callback, although they are references
                // here, because the snapshot they point into ends with this call.
                flow.finishDiscard(itemId, meetingId, markOwed);
            });
        return;
    }
    finishDiscard(itemId, meetingId, markOwed);
}

void RecordingStopFlow::finishDiscard(const std::optional<Uuid>& itemId,
                                      const std::optional<std::string>& meetingId, bool markOwed) {
    model_.clearRecordingMeeting();
    if (meetingId)
        model_.skipDiscardedMeeting(*meetingId, deps_.now());
    // Having no item counts as deleted, since no audio is left behind. The outcome picks the
    // ad-hoc action: cancel once the audio is gone, close when the deletion failed and the
    // recording still exists.
    const bool deleted = !itemId || deleteDiscarded(*itemId);
    if (isAdhocMeeting(meetingId))
        model_.retireAdhocMeeting(*meetingId, deleted ? AdhocOwedAction::cancel : AdhocOwedAction::close);
    // The flag is set only on the branch that found a meeting id, so the dereference holds.
    if (markOwed)
        model_.kickAdhocOwedDrain(AdhocOwedDrain::Scope::onlyMark(*meetingId));
}

// Returns true only when deleteItem came back without throwing; on the other paths a sentence is
// left for the menu.
bool RecordingStopFlow::deleteDiscarded(const Uuid& itemId) {
    const auto store = model_.recordingStore();
    if (!store) {
        model_.setLastError(std::string(stopNotDeletedPrefix) +
                            RecordingStoreError::io("no recording store").what());
        return false;
    }
    try {
        // Marking comes first, but its failure is only logged: the deletion is tried all the same,
        // and it alone decides the result.
        store->markDiscarded(itemId, deps_.now());
    } catch (const std::exception& error) {
        stopLog().error("discard: could not mark " + itemId.string() + " discarded \u2014 " + error.what());
    }
    try {
        store->deleteItem(itemId);
        return true;
    } catch (const std::exception& error) {
        model_.setLastError(std::string(stopNotDeletedPrefix) + error.what());
        return false;
    }
}

// Erasing is what makes the answer one-time: the first call after a discard gives true, a second
// gives false until the meeting is discarded again.
bool RecordingStopFlow::takeDiscardRevocation(const std::string& meetingId) {
    return discardRevocations_.erase(meetingId) > 0;
}

void RecordingStopFlow::oweDiscardRevocation(const std::string& meetingId) {
    // Noted in memory before the drain is looked up, so takeDiscardRevocation answers true even
    // when the durable record could not be written.
    discardRevocations_.insert(meetingId);
    const auto drain = model_.adhocOwedDrain();
    if (!drain) {
        stopLog().error(
            "revocation-owed: no owed drain \u2014 the discard revoke cannot be owed durably and is sent "
            "once only");
        return;
    }
    try {
        drain->revocations().record(meetingId, model_.pairingIdentity(), deps_.now());
    } catch (const std::exception& error) {
        stopLog().error("revocation-owed: could not record \u2014 " + std::string(error.what()));
    }
}

// True only once the mark has been recorded; finishDiscard kicks the drain on that answer alone. A
// failure is logged and does not hold up the discard.
bool RecordingStopFlow::oweDiscardMark(const std::string& meetingId) {
    const auto drain = model_.adhocOwedDrain();
    if (!drain) {
        stopLog().error("discard-mark-owed: no owed drain \u2014 the calendar discard mark is not sent");
        return false;
    }
    try {
        drain->marks().record(meetingId, model_.pairingIdentity(), deps_.now(), Uuid::random());
        return true;
    } catch (const std::exception& error) {
        stopLog().error("discard-mark-owed: could not record \u2014 " + std::string(error.what()));
        return false;
    }
}

}  // namespace ruzovired
