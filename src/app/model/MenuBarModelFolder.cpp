/*
 * Settles which folder recordings are kept in, brings recordings over from the default root, and
 * takes the capture pipeline down when the folder changes. noteRecordingsFolder takes the resolved
 * folder and either announces a fallback or, for a chosen folder with nothing live, recovers
 * stranded recordings under the old root and then moves finished ones in the background. Later
 * changes go through rebuildStoreIfRecordingsFolderMoved, which stops the pipeline and starts it
 * again. Neither that nor a pause for a move goes ahead while a recording runs or an upload is in
 * flight.
 */
#include "consent/AuthorizationStore.h"
#include "diagnostics/LogEvent.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/notes/NotesReadyGate.h"
#include "recordings/ElectionLoop.h"
#include "settings/RuzoviredSettings.h"
#include "support/Executor.h"
#include "support/RawValue.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"
#include "transcripts/RevocationSyncLoop.h"
#include "transcripts/TranscriptDeliveryLoop.h"
#include "upload/UploadOutcomeSweep.h"

namespace ruzovired {

namespace {

const SystemLog& folderLog() {
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

std::filesystem::path MenuBarModel::stateRoot() const {
    // The override relocates the recordings and the decisions file together, under the same
    // directory.
    if (deps_.supportDirOverride)
        return *deps_.supportDirOverride / "recordings";
    return RecordingStore::defaultRoot();
}

std::filesystem::path MenuBarModel::meetingDecisionsURL() const {
    if (deps_.supportDirOverride)
        return *deps_.supportDirOverride / "meeting-decisions.json";
    return MeetingDecisionStore::defaultFileURL();
}

RecordingsFolder MenuBarModel::recordingsFolder(const std::filesystem::path& defaultRoot) const {
    std::optional<RecordingsFolderChoice> choice;
    // With an override in place the stored choice is not read, so resolve is given none and the
    // user's own folder stays out of it.
    if (!deps_.supportDirOverride && deps_.defaults)
        choice = RuzoviredSettings::load(*deps_.defaults).recordingsFolder;
    return RecordingsFolder::resolve(choice, defaultRoot, deps_.recordingsFolderProbe);
}

void MenuBarModel::noteRecordingsFolder(const RecordingsFolder& folder,
                                        const std::filesystem::path& reconcileFrom, bool nothingLive,
                                        const std::shared_ptr<RecordingKeyStore>& keyStore) {
    // Must be set before the announcement, which reads the folder from this member.
    recordingsFolderAtBuild_ = folder;
    if (const auto* fallback = std::get_if<RecordingsFolder::Fallback>(&folder.value())) {
        folderLog().notice("recordings folder: fallback to default — " +
                           std::string(rawValue(fallback->reason)));
        eventLog_->record(LogEvent::recordingsFolderFallback(fallback->reason));
        announceRecordingsFolderFallback();
        return;
    }
    // Forgets the last announcement once the folder resolves without a fallback, so the same
    // fallback is announced again if it returns later.
    announcedRecordingsFolderFallback_.reset();
    const auto* chosen = std::get_if<RecordingsFolder::Chosen>(&folder.value());
    // The folder is the default one, so there is nothing to move.
    if (!chosen)
        return;
    // While something is live, recovery and move are both left out and only the deferral is
    // logged, with a count of 0.
    if (!nothingLive) {
        eventLog_->record(LogEvent::recordingsFolderReconciled(LogEvent::ReconcileOutcome::deferredLive, 0));
        return;
    }
    // Recovery finishes here before the move is posted, so the mover does not run alongside it in
    // the same root.
    recoverDefaultAudioRoot(reconcileFrom, keyStore);
    startReconcile(reconcileFrom, chosen->url);
}

// Off the main thread: the move reads only the file system and the lock-guarded snapshot, and
// stops before the next recording once a capture runs.
void MenuBarModel::startReconcile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Captures the shared snapshot and not the model, so the worker can ask about a running
    // session without touching the model.
    auto isLive = [snapshot = haloCallSnapshot_] { return snapshot->sessionIsRunning(); };
    deps_.background->post([from, to, isLive, eventLog = eventLog_] {
        const auto outcome = RecordingsFolderMover::moveFinishedItems(from, to, isLive);
        // A run that ends normally with nothing moved is not logged; any other outcome is, even
        // with a count of 0.
        if (outcome.kind != RecordingsFolderMover::Outcome::Kind::moved || outcome.moved != 0) {
            eventLog->record(outcome.logEvent());
        }
    });
}

void MenuBarModel::recoverDefaultAudioRoot(const std::filesystem::path& root,
                                           const std::shared_ptr<RecordingKeyStore>& keyStore) {
    std::error_code ignored;
    // A missing or empty root has nothing to recover, so no store is opened on it.
    if (!std::filesystem::is_directory(root, ignored) || std::filesystem::is_empty(root, ignored))
        return;
    try {
        RecordingStore store(root, keyStore);
        runLaunchRecovery(store);
    } catch (const std::exception& error) {
        folderLog().error("recovery: default root unavailable — " + SystemLog::privateText(error.what()));
    }
}

// Called both when the folder is noted and when the hook is set, because either can come first;
// whichever is second finds the other in place and posts the notice. The remembered folder keeps
// one fallback from being announced twice.
void MenuBarModel::announceRecordingsFolderFallback() {
    if (!recordingsFolderAtBuild_)
        return;
    const auto* fallback = std::get_if<RecordingsFolder::Fallback>(&recordingsFolderAtBuild_->value());
    if (!fallback || announcedRecordingsFolderFallback_ == recordingsFolderAtBuild_ ||
        !placeRecordingsFolderNotice_)
        return;
    announcedRecordingsFolderFallback_ = recordingsFolderAtBuild_;
    // Only the last path component is shown: /media/disk/Calls becomes "Calls".
    const std::string name = fallback->chosen.filename().string();
    const auto reason = fallback->reason;
    postToMain([name, reason](MenuBarModel& model) {
        // Tested again because the hook can be replaced or removed before the posted call runs.
        if (hookInstalledOrLogged(model.placeRecordingsFolderNotice_, "the recordings-folder notice"))
            model.placeRecordingsFolderNotice_(name, reason);
    });
}

void MenuBarModel::setPlaceRecordingsFolderNotice(PlaceFolderNotice hook) {
    placeRecordingsFolderNotice_ = std::move(hook);
    announceRecordingsFolderFallback();
}

// Recovery and purge have separate handlers, so a failed recovery is logged and the purge of
// discarded recordings still runs. Neither failure reaches the caller.
void MenuBarModel::runLaunchRecovery(RecordingStore& store) {
    bool lockHeldElsewhere = false;
    try {
        const auto report = store.recoverStranded();
        lockHeldElsewhere = report.lockHeldElsewhere;
        folderLog().notice("recovery: recovered=" + std::to_string(report.recovered) +
                           " unuploadable=" + std::to_string(report.unuploadable) + " abandoned=" +
                           std::to_string(report.abandoned) + " deferred=" + std::to_string(report.deferred) +
                           " lockHeldElsewhere=" + (report.lockHeldElsewhere ? "true" : "false"));
        // The spool is left alone when the lock is held elsewhere, since its holder may still be
        // using it.
        if (!lockHeldElsewhere)
            store.sweepSpool();
    } catch (const std::exception& error) {
        folderLog().error("recovery: failed — " + SystemLog::privateText(error.what()));
    }
    try {
        const auto purged = store.purgeDiscarded();
        if (purged > 0)
            folderLog().notice("recovery: purged " + std::to_string(purged) + " discarded recording(s)");
    } catch (const std::exception& error) {
        folderLog().error("recovery: purge failed — " + SystemLog::privateText(error.what()));
    }
}

namespace {

std::filesystem::path standardizedFolder(const std::filesystem::path& folder) {
    // Appending an empty component gives each path a trailing separator, so /a/b, /a/b/ and
    // /a/x/../b all compare as /a/b/. The comparison is by text only and does not follow symbolic
    // links.
    return folder.lexically_normal() / "";
}

}  // namespace

bool MenuBarModel::rebuildStoreIfRecordingsFolderMoved() {
    if (!env_ || !recordingStore_ || (recordingSession_ && recordingSession_->isRunning()))
        return false;
    std::optional<RecordingsFolder> folder;
    try {
        folder = recordingsFolder(stateRoot());
    } catch (const std::exception&) {
        // If the folder cannot be resolved, the present store stays in use.
        return false;
    }
    if (standardizedFolder(folder->audioRoot()) == standardizedFolder(recordingStore_->rootURL()))
        return false;
    // The deferral is not remembered; the change is picked up only when this is called again after
    // the uploads have ended.
    if (uploadsInFlight()) {
        folderLog().notice("recordings folder moved; rebuild deferred — an upload is in flight");
        return false;
    }
    // The old pipeline has to be down before a new one is built, since both use the same members.
    stopCapturePipeline();
    startConsentAndCapture(*env_);
    return true;
}

// True means the pipeline has been stopped and stays down until something starts it again; false
// means nothing was touched.
bool MenuBarModel::pauseCapturePipelineForMove() {
    if (recordingSession_ && recordingSession_->isRunning())
        return false;
    if (uploadsInFlight())
        return false;
    stopCapturePipeline();
    return true;
}

// The poller stops on a worker, but lets go of the meetings' offline copy here: a poll answered
// before the stop lands must not write it back after a sign-out deleted it.
void MenuBarModel::stopCapturePipeline() {
    if (meetingPoller_) {
        auto poller = std::move(meetingPoller_);
        meetingPoller_.reset();
        poller->dropCache();
        // The captured pointer keeps the poller alive until its stop has returned, although the
        // model has already let go of it.
        deps_.background->post([poller] { poller->stop(); });
    }
    if (realtimeWake_) {
        auto signal = std::move(realtimeWake_);
        realtimeWake_.reset();
        deps_.background->post([signal] { signal->stop(); });
    }
    wakePollInFlight_ = false;
    ++wakePollAttempt_;
    pipelineStop_.request_stop();
    if (transcriptDeliveryLoop_ || revocationSyncLoop_) {
        // The loops move into the task, so waiting for them to shut down does not hold up the
        // caller. Either may be absent, hence the separate tests.
        deps_.background->post(
            [transcripts = std::move(transcriptDeliveryLoop_), revocations = std::move(revocationSyncLoop_)] {
                if (transcripts)
                    transcripts->shutDown();
                if (revocations)
                    revocations->shutDown();
            });
        transcriptDeliveryLoop_.reset();
        revocationSyncLoop_.reset();
    }
    uploadOutcomeSweep_.reset();
    if (notesReadyGate_) {
        // Closed before it is released, so that anything else still holding the gate finds it
        // closed.
        notesReadyGate_->close();
        notesReadyGate_.reset();
    }
    electionLoop_.reset();
    cancelElectionTasks();
}

}  // namespace ruzovired
