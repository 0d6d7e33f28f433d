/*
 * Wires a folder changer to the running model by wrapping the model, its call snapshot and the
 * library in callbacks.
 */
#include "settings/storage/ModelFolderChangerFactory.h"

#include "diagnostics/EventLogRelay.h"
#include "library/model/LibraryWindowModel.h"
#include "model/HaloCallDetectionSnapshot.h"
#include "model/MenuBarModel.h"
#include "settings/storage/RecordingsFolderChanger.h"
#include "storage/LiveRecordingsFolderProbe.h"

namespace ruzovired {

std::unique_ptr<RecordingsFolderChanger> makeModelFolderChanger(MenuBarModel& model,
                                                                RuzoviredSettingsStore& store,
                                                                LibraryWindowModel& library) {
    // The snapshot answers under its own lock, so the mover may ask from its thread.
    HaloCallDetectionSnapshot* snapshot = &model.haloCallSnapshot();
    RecordingsFolderChanger::Dependencies deps;
    deps.defaultRoot = [&model] { return model.stateRoot(); };
    deps.probe = liveRecordingsFolderProbe();
    // Uploads in flight keep a change from starting, but the two checks below ask only about a
    // recording. The mover calls isRecordingNow from its thread, so that callback must stay with
    // the snapshot and not touch the model.
    deps.isLive = [&model, snapshot] { return snapshot->sessionIsRunning() || model.uploadsInFlight(); };
    deps.isRecordingNow = [snapshot] { return snapshot->sessionIsRunning(); };
    deps.pausePipeline = [&model] { return model.pauseCapturePipelineForMove(); };
    deps.recordingRunning = [snapshot] { return snapshot->sessionIsRunning(); };
    deps.rebuild = [&model] {
        model.stopCapturePipeline();
        // Without an environment the pipeline is stopped and not started again.
        if (model.env()) {
            model.startConsentAndCapture(*model.env());
        }
    };
    deps.reloadLibrary = [&library] { library.reload(); };
    // The log is fetched once, here; if there is none, events are dropped.
    deps.record = [log = model.eventLog()](const LogEvent& event) {
        if (log) {
            log->record(event);
        }
    };
    return std::make_unique<RecordingsFolderChanger>(store, std::move(deps));
}

}  // namespace ruzovired
