/*
 * Resolves the recordings folder from the saved choice and a probe, and carries out what follows
 * from the result. openStore drives the launch: it notes the resolved folder, which may announce a
 * fallback or recover the default root and queue a move out of it, then builds the store and
 * recovers it once. Later folder changes go through the pipeline control, either by rebuildIfMoved
 * or by the callbacks given to the changer. Those callbacks and the posted notice hold the flow
 * weakly, so the flow must already be owned by a shared pointer when they are made.
 */
#include "model/folder/RecordingsFolderFlow.h"

#include <QPointer>
#include <stdexcept>

#include "diagnostics/EventLogRelay.h"
#include "diagnostics/LogEvent.h"
#include "library/model/LibraryWindowModel.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/RequiredCollaborator.h"
#include "model/folder/CapturePipelineControl.h"
#include "settings/RuzoviredSettings.h"
#include "settings/storage/RecordingsFolderChanger.h"
#include "storage/FolderMoves.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingsFolderMover.h"
#include "support/Executor.h"
#include "support/RawValue.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

const SystemLog& folderLog() {
    static const SystemLog log("pairing");
    return log;
}

// Makes two spellings of one folder compare equal: "/a/./b" and "/a/b/" both become "/a/b/". The
// work is purely textual, so symbolic links are not resolved.
std::filesystem::path standardizedFolder(const std::filesystem::path& folder) {
    return folder.lexically_normal() / "";
}

std::filesystem::path stateRootUnder(const std::optional<std::filesystem::path>& supportDirOverride) {
    return supportDirOverride ? *supportDirOverride / "recordings" : RecordingStore::defaultRoot();
}

RecordingsFolder resolveFolder(const std::optional<std::filesystem::path>& supportDirOverride,
                               const std::shared_ptr<UserDefaults>& defaults,
                               const std::filesystem::path& root, const RecordingsFolderProbe& probe) {
    std::optional<RecordingsFolderChoice> choice;
    // With an override the saved choice is not even read, so `choice` stays empty and the folder
    // is resolved from the override's root.
    if (!supportDirOverride && defaults)
        choice = RuzoviredSettings::load(*defaults).recordingsFolder;
    return RecordingsFolder::resolve(choice, root, probe);
}

}  // namespace

RecordingsFolderFlow::RecordingsFolderFlow(Dependencies dependencies, CapturePipelineControl& pipeline)
    : deps_(std::move(dependencies)), pipeline_(pipeline) {
    requireCollaborator("RecordingsFolderFlow", deps_.mainExecutor, "a main executor");
    requireCollaborator("RecordingsFolderFlow", deps_.background, "a background executor");
    requireCollaborator("RecordingsFolderFlow", deps_.eventLog, "an event log");
    requireCollaborator("RecordingsFolderFlow", deps_.callSnapshot, "the call snapshot");
    requireCollaborator("RecordingsFolderFlow", deps_.moves, "the count of moves");
}

std::filesystem::path RecordingsFolderFlow::stateRoot() const {
    return stateRootUnder(deps_.supportDirOverride);
}

RecordingsFolder RecordingsFolderFlow::current() const {
    return resolveFolder(deps_.supportDirOverride, deps_.defaults, stateRoot(), deps_.probe);
}

std::function<std::optional<std::filesystem::path>()> RecordingsFolderFlow::audioRootNow() const {
    return [override = deps_.supportDirOverride, defaults = deps_.defaults, root = stateRoot(),
            probe = deps_.probe]() -> std::optional<std::filesystem::path> {
        const auto folder = resolveFolder(override, defaults, root, probe);
        if (std::holds_alternative<RecordingsFolder::Fallback>(folder.value()))
            return std::nullopt;
        return folder.audioRoot();
    };
}

std::shared_ptr<RecordingStore> RecordingsFolderFlow::openStore(
    const std::shared_ptr<RecordingKeyStore>& keyStore, bool sessionHeld) {
    const RecordingsFolder folder = current();
    // Runs while the recovery flag still has its old value: nothingLive is true only if launch
    // recovery is yet to run and no session is held.
    noteFolder(folder, !launchRecoveryRan_ && !sessionHeld, keyStore);
    auto store = std::make_shared<RecordingStore>(folder.audioRoot(), keyStore);
    const bool recoveryHadRun = launchRecoveryRan_;
    // Set only after the store was built, so if its constructor throws, the next opening still
    // counts as the first.
    launchRecoveryRan_ = true;
    if (!recoveryHadRun && !sessionHeld)
        runLaunchRecovery(*store);
    return store;
}

void RecordingsFolderFlow::noteFolder(const RecordingsFolder& folder, bool nothingLive,
                                      const std::shared_ptr<RecordingKeyStore>& keyStore) {
    folderAtBuild_ = folder;
    if (const auto* fallback = std::get_if<RecordingsFolder::Fallback>(&folder.value())) {
        folderLog().notice("recordings folder: fallback to default — " +
                           std::string(rawValue(fallback->reason)));
        deps_.eventLog->record(LogEvent::recordingsFolderFallback(fallback->reason));
        announceFallback();
        return;
    }
    // Forgets the last announcement once the folder resolves without a fallback, so the same
    // fallback is announced again if it comes back later.
    announcedFallback_.reset();
    const auto* chosen = std::get_if<RecordingsFolder::Chosen>(&folder.value());
    if (!chosen)
        return;
    // Also taken on openings after the launch recovery, not just under a held session; the event
    // then reports zero moved recordings.
    if (!nothingLive) {
        deps_.eventLog->record(
            LogEvent::recordingsFolderReconciled(LogEvent::ReconcileOutcome::deferredLive, 0));
        return;
    }
    // Recovery of the default root finishes on this thread before the move is posted, so the two
    // never work on that folder at the same time.
    recoverDefaultAudioRoot(keyStore);
    startReconcile(stateRoot(), chosen->url);
}

// Off the main thread: the move reads only the file system and the lock-guarded snapshot, and
// stops before the next recording once a capture runs.
void RecordingsFolderFlow::startReconcile(const std::filesystem::path& from,
                                          const std::filesystem::path& to) {
    auto isLive = [snapshot = deps_.callSnapshot] { return snapshot->sessionIsRunning(); };
    // A function must be copyable: the pass is shared by the copies and ends with the last one.
    auto pass = std::make_shared<FolderMoves::Pass>(deps_.moves->begin());
    // The pass was begun before posting, so a move still waiting in the queue already counts as
    // under way.
    deps_.background->post([from, to, isLive, eventLog = deps_.eventLog, pass] {
        const auto outcome = RecordingsFolderMover::moveFinishedItems(from, to, isLive);
        // A pass that ended normally with nothing to move leaves no event; three moved recordings,
        // or any other kind of outcome, do.
        if (outcome.kind != RecordingsFolderMover::Outcome::Kind::moved || outcome.moved != 0) {
            eventLog->record(outcome.logEvent());
        }
    });
}

void RecordingsFolderFlow::recoverDefaultAudioRoot(const std::shared_ptr<RecordingKeyStore>& keyStore) {
    const auto root = stateRoot();
    std::error_code ignored;
    // These overloads report through the error code instead of throwing. A missing folder ends
    // here; if the emptiness check itself fails it answers false, and the attempt goes on under
    // the try below.
    if (!std::filesystem::is_directory(root, ignored) || std::filesystem::is_empty(root, ignored))
        return;
    // A failure here is only logged, so trouble with the default root does not keep the chosen
    // folder's store from opening.
    try {
        RecordingStore store(root, keyStore);
        runLaunchRecovery(store);
    } catch (const std::exception& error) {
        folderLog().error("recovery: default root unavailable — " + SystemLog::privateText(error.what()));
    }
}

// Reached both when a folder is noted and when the notice is installed, so the two may happen in
// either order.
void RecordingsFolderFlow::announceFallback() {
    if (!folderAtBuild_)
        return;
    const auto* fallback = std::get_if<RecordingsFolder::Fallback>(&folderAtBuild_->value());
    // Without a hook it returns before marking the fallback as announced, which leaves it for
    // setPlaceNotice to announce.
    if (!fallback || announcedFallback_ == folderAtBuild_ || !placeNotice_)
        return;
    announcedFallback_ = folderAtBuild_;
    const std::string name = fallback->chosen.filename().string();
    const auto reason = fallback->reason;
    // The hook is read when the step runs, not when it is posted, so a hook replaced or cleared in
    // between is respected. Name and reason are copied because the folder noted by then may be
    // another one.
    deps_.mainExecutor->post([flow = weak_from_this(), name, reason] {
        const auto self = flow.lock();
        if (self && hookInstalledOrLogged(self->placeNotice_, "the recordings-folder notice"))
            self->placeNotice_(name, reason);
    });
}

void RecordingsFolderFlow::setPlaceNotice(PlaceFolderNotice hook) {
    placeNotice_ = std::move(hook);
    announceFallback();
}

void RecordingsFolderFlow::runLaunchRecovery(RecordingStore& store) {
    try {
        const auto report = store.recoverStranded();
        folderLog().notice("recovery: recovered=" + std::to_string(report.recovered) +
                           " unuploadable=" + std::to_string(report.unuploadable) + " abandoned=" +
                           std::to_string(report.abandoned) + " deferred=" + std::to_string(report.deferred) +
                           " lockHeldElsewhere=" + (report.lockHeldElsewhere ? "true" : "false"));
        // The spool is swept only if this store could take the lock; while it is held elsewhere,
        // the spooled files may still be in use there.
        if (!report.lockHeldElsewhere)
            store.sweepSpool();
    } catch (const std::exception& error) {
        folderLog().error("recovery: failed — " + SystemLog::privateText(error.what()));
    }
    // A separate try, so that a failed recovery does not skip the purge.
    try {
        const auto purged = store.purgeDiscarded();
        if (purged > 0)
            folderLog().notice("recovery: purged " + std::to_string(purged) + " discarded recording(s)");
    } catch (const std::exception& error) {
        folderLog().error("recovery: purge failed — " + SystemLog::privateText(error.what()));
    }
}

bool RecordingsFolderFlow::rebuildIfMoved() {
    const auto storeRoot = pipeline_.storeRoot();
    if (!storeRoot || pipeline_.recordingRuns())
        return false;
    std::optional<RecordingsFolder> folder;
    // A folder that cannot be resolved counts as not moved: the pipeline keeps its current store.
    try {
        folder = current();
    } catch (const std::exception&) {
        return false;
    }
    if (standardizedFolder(folder->audioRoot()) == standardizedFolder(*storeRoot))
        return false;
    // Checked after the comparison, so a deferral is logged only when the folder really differs.
    // Nothing is queued here; a later call has to try again.
    if (pipeline_.uploadsInFlight()) {
        folderLog().notice("recordings folder moved; rebuild deferred — an upload is in flight");
        return false;
    }
    pipeline_.rebuildCapturePipeline();
    return true;
}

bool RecordingsFolderFlow::pauseForMove() {
    if (pipeline_.recordingRuns() || pipeline_.uploadsInFlight())
        return false;
    pipeline_.stopCapturePipeline();
    return true;
}

std::unique_ptr<RecordingsFolderChanger> RecordingsFolderFlow::makeChanger(
    RuzoviredSettingsStore& settings, LibraryWindowModel& library,
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& startAt)> pickFolder) {
    std::weak_ptr<RecordingsFolderFlow> flow = weak_from_this();
    QPointer<LibraryWindowModel> reloadable(&library);
    // The snapshot answers under its own lock, so the mover may ask from its thread.
    auto snapshotRunning = [snapshot = deps_.callSnapshot] { return snapshot->sessionIsRunning(); };
    // Asks the session through the pipeline, so it belongs on the main thread, unlike the snapshot
    // above.
    auto sessionRunning = [flow] {
        const auto self = flow.lock();
        return self && self->pipeline_.recordingRuns();
    };
    RecordingsFolderChanger::Dependencies deps;
    deps.defaultRoot = [flow] {
        const auto self = flow.lock();
        return self ? self->stateRoot() : RecordingStore::defaultRoot();
    };
    deps.probe = deps_.probe;
    deps.isLive = [flow, sessionRunning] {
        const auto self = flow.lock();
        return self && (sessionRunning() || self->pipeline_.uploadsInFlight());
    };
    // Uses the snapshot alone, since the session lookup is not made for the mover's thread.
    deps.isRecordingNow = snapshotRunning;
    deps.pickFolder = std::move(pickFolder);
    // Once the flow is gone this answers false, the same as a refused pause.
    deps.pausePipeline = [flow] {
        const auto self = flow.lock();
        return self && self->pauseForMove();
    };
    // Either source is enough to report a recording, so a moment when the two disagree counts as
    // running.
    deps.recordingRunning = [sessionRunning, snapshotRunning] {
        return sessionRunning() || snapshotRunning();
    };
    // Stopping and starting again, rather than rebuilding only when the folder moved: a move that
    // was rolled back leaves the folder as it was, and capture must still come back after the pause.
    deps.rebuild = [flow] {
        if (const auto self = flow.lock())
            self->pipeline_.rebuildCapturePipeline();
    };
    deps.reloadLibrary = [reloadable] {
        // The QPointer turns null when the library model is destroyed, so a late reload does
        // nothing.
        if (reloadable) {
            reloadable->reload();
        }
    };
    deps.record = [log = deps_.eventLog](const LogEvent& event) { log->record(event); };
    // Shared with the launch move, so one count covers both kinds of move.
    deps.moves = deps_.moves;
    return std::make_unique<RecordingsFolderChanger>(settings, std::move(deps));
}

}  // namespace ruzovired
