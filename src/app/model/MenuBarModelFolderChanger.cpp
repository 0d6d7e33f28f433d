#include "library/model/LibraryWindowModel.h"
#include "model/MenuBarModel.h"
#include "settings/storage/RecordingsFolderChanger.h"

namespace ruzovired {

std::unique_ptr<RecordingsFolderChanger> MenuBarModel::makeRecordingsFolderChanger(
    RuzoviredSettingsStore& settings, LibraryWindowModel& library,
    std::function<std::optional<std::filesystem::path>()> pickFolder) {
    QPointer<MenuBarModel> model(this);
    QPointer<LibraryWindowModel> reloadable(&library);
    // The snapshot answers under its own lock, so the mover may ask from its thread.
    auto snapshotRunning = [snapshot = haloCallSnapshot_] { return snapshot->sessionIsRunning(); };
    auto sessionRunning = [model] {
        return model && model->recordingSession_ && model->recordingSession_->isRunning();
    };
    RecordingsFolderChanger::Dependencies deps;
    deps.defaultRoot = [model] { return model ? model->stateRoot() : RecordingStore::defaultRoot(); };
    deps.probe = deps_.recordingsFolderProbe;
    deps.isLive = [model, sessionRunning] { return model && (sessionRunning() || model->uploadsInFlight()); };
    deps.isRecordingNow = snapshotRunning;
    deps.pickFolder = std::move(pickFolder);
    deps.pausePipeline = [model] { return model && model->pauseCapturePipelineForMove(); };
    deps.recordingRunning = [sessionRunning, snapshotRunning] {
        return sessionRunning() || snapshotRunning();
    };
    // Stopping and starting again, rather than rebuilding only when the folder moved: a move that
    // was rolled back leaves the folder as it was, and capture must still come back after the pause.
    deps.rebuild = [model] {
        if (model && model->env_) {
            model->stopCapturePipeline();
            model->startConsentAndCapture(*model->env_);
        }
    };
    deps.reloadLibrary = [reloadable] {
        if (reloadable) {
            reloadable->reload();
        }
    };
    deps.record = [log = eventLog_](const LogEvent& event) { log->record(event); };
    return std::make_unique<RecordingsFolderChanger>(settings, std::move(deps));
}

}  // namespace ruzovired
