/*
 * Ends a capture in one of two ways: the recording is kept, or it is discarded and its audio
 * deleted. Both paths copy the session, item id and meeting id first, run the blocking session
 * stop on a background worker, and resume on the main executor to clear the recording's meeting id
 * and settle with the store and the server. captureStopping_ ties them together: it turns away a
 * second stop and makes afterCaptureStops hold its work until the current stop has resumed. What
 * the server is owed is noted before the step that sends it is started.
 */
#include <typeinfo>

#include "auth/CredentialStore.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AuthorizationClient.h"
#include "consent/DiscardMarkOwedStore.h"
#include "consent/RevocationOwedStore.h"
#include "health/RecordingHealthRuntime.h"
#include "model/MenuBarModel.h"
#include "recordings/ElectionLoop.h"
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

// Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not be null,
// since rethrowing a null one is undefined; the drain branch tests it first and the other caller
// passes std::current_exception() from inside a handler.
std::string stopDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

// A missing store and a failed read both count as not finalized, so after a stop that threw,
// finishKeptStop reports the recording as unsaved unless the store confirms it.
bool MenuBarModel::isFinalized(const Uuid& itemId) const {
    if (!recordingStore_)
        return false;
    try {
        return recordingStore_->item(itemId).isFinalized;
    } catch (const std::exception&) {
        return false;
    }
}

// Stops capture and keeps the recording: finalized, handed to the election, the ad-hoc meeting
// closed on the server. The model stays as it was until the session has sealed the recording; a
// second stop meanwhile has nothing left to stop.
void MenuBarModel::stopRecordingAndKeep(CaptureStopReason reason) {
    if (captureStopping_) {
        stopLog().info("capture: a stop is already under way");
        return;
    }
    // The ids are copied now because finishKeptStop runs later and must act on the recording that
    // was stopped, whatever the model holds by then. The shared pointer keeps the session alive on
    // the worker.
    const auto session = recordingSession_;
    const std::optional<Uuid> itemId = session ? session->itemId() : std::nullopt;
    const std::optional<std::string> meetingId = recordingMeetingId_;
    // The time is taken before the stop begins, so the seconds spent draining do not shift the
    // recorded end.
    KeptStop stopped{itemId, meetingId, deps_.now(), std::nullopt};
    // The prefix alone tells the two kinds apart: "adhoc-7" gets a recordedAt here, while any id
    // without the prefix leaves it empty.
    if (meetingId && meetingId->starts_with("adhoc-"))
        stopped.recordedAt = classifyRecordedAt(meetingId, stopped.at);
    // An idle session has nothing to stop: a kill switch with nothing recording changes nothing.
    if (session && (session->isRunning() || meetingId)) {
        stopCaptureOnWorker(session, reason,
                            [stopped](MenuBarModel& model, const std::optional<std::string>& thrown) {
                                model.finishKeptStop(stopped, thrown);
                            });
        return;
    }
    // Reached with no session, or with an idle one that has no meeting id. If there is a meeting
    // id but no session, the cleanup and the ad-hoc close still happen, directly on this call.
    finishKeptStop(stopped, std::nullopt);
}

// The session's stop waits for the pumps to drain and seals the recording, which can take seconds,
// so it runs on a worker; `then` resumes on the main thread with the type of what the stop threw,
// and only then does work queued by `afterCaptureStops` run. The count of stops under way drops
// after the resumption is posted, so whoever waits for it (the quit) is behind it on the main loop.
void MenuBarModel::stopCaptureOnWorker(std::shared_ptr<CaptureSessionControl> session,
                                       CaptureStopReason reason, CaptureStopped then) {
    captureStopping_ = true;
    // Read before the stop, because afterwards the session can no longer tell whether it had been
    // running; the health runtime is told of an end only if it had.
    const bool wasRunning = session->isRunning();
    // Counted before the work is posted, so there is no moment at which a stop is queued but the
    // count does not show it.
    captureStops_->begin();
    // The model may be destroyed while the worker is busy. The worker therefore uses its own
    // copies of the executor and the counter, and the pointer is tested only back on the main
    // executor.
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, main = deps_.mainExecutor, stops = captureStops_, session, reason,
                            wasRunning, then = std::move(then)] {
        std::optional<std::string> thrown;
        try {
            session->stop(reason);
        } catch (const std::exception& error) {
            // For a polymorphic class typeid gives the dynamic type, so this names the class
            // actually thrown. The spelling is up to the implementation; finishKeptStop logs it
            // and shows the user a fixed sentence instead.
            thrown = typeid(error).name();
        }
        main->post([self, wasRunning, thrown, then] {
            if (!self)
                return;
            // Lowered before the continuation and the queue run: left up, runAfterCaptureStops
            // would not enter its loop and a stop started from `then` would be turned away.
            self->captureStopping_ = false;
            if (wasRunning && self->deps_.healthRuntime)
                self->deps_.healthRuntime->sessionDidEnd();
            then(*self, thrown);
            self->runAfterCaptureStops();
        });
        stops->end();
    });
}

// With no stop under way the work runs at once, inside this call; otherwise it joins the end of
// the queue. Callers must be ready for both.
void MenuBarModel::afterCaptureStops(std::function<void(MenuBarModel&)> work) {
    if (captureStopping_) {
        afterCaptureStop_.push_back(std::move(work));
        return;
    }
    work(*this);
}

// A queued step may start another stop; what is still queued then waits for that one too.
void MenuBarModel::runAfterCaptureStops() {
    while (!captureStopping_ && !afterCaptureStop_.empty()) {
        // The step is moved out and erased before it runs, because it may itself add to the
        // vector. With A and B queued, if A starts a stop the loop ends after A, and B runs when
        // that stop resumes.
        auto work = std::move(afterCaptureStop_.front());
        afterCaptureStop_.erase(afterCaptureStop_.begin());
        work(*this);
    }
}

void MenuBarModel::finishKeptStop(const KeptStop& stopped, const std::optional<std::string>& thrown) {
    const auto& itemId = stopped.itemId;
    const auto& meetingId = stopped.meetingId;
    if (thrown)
        stopLog().error("capture: stop threw \u2014 " + *thrown);
    setRecordingMeetingId(std::nullopt);
    // An old error is wiped before the save failure below can be set, so that failure survives and
    // startAdhocCloseTask finds it standing.
    if (meetingId)
        setLastError(std::nullopt);
    // A throw alone is not reported to the user, since the recording may have been sealed before
    // it; the store's finalized flag decides.
    if (thrown && itemId && !isFinalized(*itemId))
        setLastError("Recording stopped, but the recording could not be saved.");
    if (meetingId && meetingId->starts_with("adhoc-")) {
        offerClassification(*meetingId, itemId, stopped.recordedAt, stopped.at);
        oweAdhoc(*meetingId, AdhocOwedAction::close);
        startAdhocCloseTask(*meetingId);
    }
    refreshRecordedMeetings();
    postToMain([](MenuBarModel& model) { model.reshapeRowsFromLastSnapshot(); });
    if (itemId && electionLoop_)
        startElectionTask(*itemId);
}

void MenuBarModel::startElectionTask(const Uuid& itemId) {
    // The task holds its own copy of electionLoop_ and passes on the stop token so that resolve
    // can be told to end early. rearmAndElect starts the same task after a retry.
    startTrackedTask(
        [election = electionLoop_, itemId](std::stop_token stop) { election->resolve(itemId, stop); }, {});
}

// The first problem stays visible: a close that fails says so only when no other sentence stands
// when the close starts.
void MenuBarModel::startAdhocCloseTask(const std::string& meetingId) {
    // The identity is read here, ahead of the posted step, so the close is tied to the pairing in
    // force when the recording stopped.
    const PairingIdentity identity = store_ ? PairingIdentity::current(*store_) : PairingIdentity::unknown();
    postToMain([meetingId, identity, client = adhocClient_, drain = adhocOwedDrain_,
                authorization = authorizationClient_](MenuBarModel& model) {
        // If the "could not be saved" sentence stands, report is false and a failed close leaves
        // it in place.
        const bool report = !model.lastError_;
        if (!client) {
            if (report)
                model.setLastError(std::string(stopNotEndedPrefix) + "not signed in.");
            return;
        }
        QPointer<MenuBarModel> self(&model);
        model.deps_.background->post([self, main = model.deps_.mainExecutor, meetingId, identity, client,
                                      drain, authorization, report] {
            std::optional<std::string> failure;
            if (drain) {
                const auto result =
                    drain->drain(*client, std::chrono::system_clock::now(),
                                 AdhocOwedDrain::Scope::only(meetingId, AdhocOwedAction::close),
                                 authorization.get(), identity);
                // Looking at the first retirement is enough, because the scope names one meeting
                // and one action.
                if (!result.retirements.empty() && result.retirements.front().error)
                    failure = stopDescription(result.retirements.front().error);
            } else {
                // Without a drain the close is called directly, once, and a throw becomes the
                // failure text.
                try {
                    client->close(meetingId, std::nullopt, true);
                } catch (...) {
                    failure = stopDescription(std::current_exception());
                }
            }
            if (!failure || !report)
                return;
            main->post([self, failure] {
                if (self)
                    self->setLastError(std::string(stopNotEndedPrefix) + *failure);
            });
        });
    });
}

void MenuBarModel::stopAndDiscardRecording() {
    if (captureStopping_) {
        stopLog().info("capture: a stop is already under way");
        return;
    }
    const auto session = recordingSession_;
    const std::optional<Uuid> itemId = session ? session->itemId() : std::nullopt;
    const std::optional<std::string> meetingId = recordingMeetingId_;
    const bool adhoc = meetingId && meetingId->starts_with("adhoc-");
    // What the server is owed is written before anything stops.
    bool markOwed = false;
    // An ad-hoc meeting is owed a revocation, another meeting a discard mark. markOwed says
    // whether the mark was really stored, and finishDiscard drains it only then.
    if (adhoc) {
        oweDiscardRevocation(*meetingId);
    } else if (meetingId) {
        markOwed = oweDiscardMark(*meetingId);
    }
    if (session && (session->isRunning() || meetingId)) {
        // The audio is deleted afterwards whatever the stop did.
        stopCaptureOnWorker(
            session, CaptureStopReason::discarded,
            [itemId, meetingId, markOwed](MenuBarModel& model, const std::optional<std::string>&) {
                model.finishDiscard(itemId, meetingId, markOwed);
            });
        return;
    }
    finishDiscard(itemId, meetingId, markOwed);
}

void MenuBarModel::finishDiscard(const std::optional<Uuid>& itemId,
                                 const std::optional<std::string>& meetingId, bool markOwed) {
    const bool adhoc = meetingId && meetingId->starts_with("adhoc-");
    setRecordingMeetingId(std::nullopt);
    if (meetingId) {
        auto& decisions = consentDecisions();
        if (decisions.hasStore()) {
            std::optional<std::string> hash;
            for (const auto& meeting : lastPolledMeetings_) {
                if (meeting.externalId == *meetingId) {
                    hash = meeting.attendeeSetHash;
                    break;
                }
            }
            // The skip is saved with the attendee hash from the last poll, or none if the meeting
            // was not in it. haloAcknowledgedTime later reads a skip as having no acknowledged
            // time.
            decisions.trySave(ConsentDecision(*meetingId, ConsentOutcome::skip, hash, deps_.now(),
                                              currentDisclosureTextVersion));
        }
        skipWithCoordinatorThen(*meetingId,
                                [](MenuBarModel& model) { model.updateArming(model.pollClockNow()); });
    }
    // Without an item there is no audio to delete, which counts as deleted, so an ad-hoc meeting
    // is then cancelled rather than closed.
    bool deleted = !itemId;
    if (itemId) {
        if (!recordingStore_) {
            setLastError(std::string(stopNotDeletedPrefix) +
                         RecordingStoreError::io("no recording store").what());
        } else {
            // Marking and deleting fail separately: a mark that throws is logged and the deletion
            // is still tried, while a failed deletion is shown to the user.
            try {
                recordingStore_->markDiscarded(*itemId, deps_.now());
            } catch (const std::exception& error) {
                stopLog().error("discard: could not mark " + itemId->string() + " discarded \u2014 " +
                                error.what());
            }
            try {
                recordingStore_->deleteItem(*itemId);
                deleted = true;
            } catch (const std::exception& error) {
                setLastError(std::string(stopNotDeletedPrefix) + error.what());
            }
        }
    }
    // Cancelling is reserved for audio that is gone. If deleteItem threw or there was no store,
    // deleted stays false and the meeting is closed instead.
    if (adhoc)
        retireAdhocMeeting(*meetingId, deleted ? AdhocOwedAction::cancel : AdhocOwedAction::close, {});
    if (markOwed)
        kickAdhocOwedDrain(AdhocOwedDrain::Scope::onlyMark(*meetingId));
}

void MenuBarModel::oweDiscardRevocation(const std::string& meetingExternalId) {
    // Inserted before the drain is checked, so the meeting is in the set even when nothing durable
    // can be written.
    discardRevocationsToKick_.insert(meetingExternalId);
    if (!adhocOwedDrain_) {
        stopLog().error(
            "revocation-owed: no owed drain \u2014 the discard revoke cannot be owed durably and is sent "
            "once only");
        return;
    }
    try {
        adhocOwedDrain_->revocations().record(
            meetingExternalId, store_ ? PairingIdentity::current(*store_) : PairingIdentity::unknown(),
            deps_.now());
    } catch (const std::exception& error) {
        stopLog().error("revocation-owed: could not record \u2014 " + std::string(error.what()));
    }
}

// Returns true only once the mark is stored; a missing drain or a failed write is logged and the
// discard goes on without it.
bool MenuBarModel::oweDiscardMark(const std::string& meetingExternalId) {
    if (!adhocOwedDrain_) {
        stopLog().error("discard-mark-owed: no owed drain \u2014 the calendar discard mark is not sent");
        return false;
    }
    try {
        adhocOwedDrain_->marks().record(
            meetingExternalId, store_ ? PairingIdentity::current(*store_) : PairingIdentity::unknown(),
            deps_.now(), Uuid::random());
        return true;
    } catch (const std::exception& error) {
        stopLog().error("discard-mark-owed: could not record \u2014 " + std::string(error.what()));
        return false;
    }
}

}  // namespace ruzovired
