#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "storage/RecordingsFolder.h"
#include "storage/RecordingsFolderProbe.h"

namespace ruzovired {

class CapturePipelineControl;
class EventLogRelay;
class FolderMoves;
class Executor;
class HaloCallDetectionSnapshot;
class LibraryWindowModel;
class RecordingKeyStore;
class RecordingStore;
class RecordingsFolderChanger;
class RuzoviredSettingsStore;
class UserDefaults;

// Where the recordings live and what a change of that folder sets off: resolves the folder the
// user chose (or the fallback to the default one), opens the store there and runs the launch
// recovery once per process, moves finished recordings into a newly chosen folder on a worker,
// announces a fallback once through the folder notice, and pauses or rebuilds the capture pipeline
// when the folder moves while nothing is live. Lives on the main thread and is owned by the central
// model through a shared pointer: the steps it hands out (the notice, the Settings window's
// changer) hold it weakly and do nothing once it is gone. Opening a store throws what the store
// throws; everything else logs and never throws.
class RecordingsFolderFlow final : public std::enable_shared_from_this<RecordingsFolderFlow> {
  public:
    using PlaceFolderNotice =
        std::function<void(const std::string& folderName, RecordingsFolder::Unavailable)>;
    struct Dependencies {
        // State files and recordings under this folder instead of the user's data folder.
        std::optional<std::filesystem::path> supportDirOverride;
        // Where the chosen folder is saved; nothing: only the default folder is used.
        std::shared_ptr<UserDefaults> defaults;
        RecordingsFolderProbe probe;
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        std::shared_ptr<EventLogRelay> eventLog;
        // Whether a recording runs, answered under its own lock for the mover's thread.
        std::shared_ptr<HaloCallDetectionSnapshot> callSnapshot;
        // Counts every move of recordings, this flow's and its changers', while it runs.
        std::shared_ptr<FolderMoves> moves;
    };

    // Throws std::invalid_argument without either executor, the event log, the call snapshot or
    // the count of moves.
    // The pipeline must outlive the flow.
    RecordingsFolderFlow(Dependencies dependencies, CapturePipelineControl& pipeline);

    // Where the state files and the default recordings folder live.
    std::filesystem::path stateRoot() const;
    // The folder chosen in the Settings, or the default one when none is chosen or it fell back.
    RecordingsFolder current() const;
    // The folder the recordings go to now, resolved at each call so that a change in the Settings
    // counts at once; nothing on a fallback. The answer holds only copies: callable from any thread.
    std::function<std::optional<std::filesystem::path>()> audioRootNow() const;

    // Resolves the folder, notes its fallback or reconciles the default folder into the chosen one,
    // and opens the store there; the first store of the process is recovered first. `sessionHeld`:
    // a recording session already exists, so nothing is moved or recovered under it.
    std::shared_ptr<RecordingStore> openStore(const std::shared_ptr<RecordingKeyStore>& keyStore,
                                              bool sessionHeld);
    const std::optional<RecordingsFolder>& folderAtBuild() const { return folderAtBuild_; }
    // The moves of recordings under way, for the quit to wait for.
    const std::shared_ptr<FolderMoves>& moves() const { return deps_.moves; }

    // Installs the fallback notice; a fallback found earlier is announced now.
    void setPlaceNotice(PlaceFolderNotice hook);
    static void runLaunchRecovery(RecordingStore& store);

    // Moves the pipeline onto the folder now chosen, unless nothing moved, a recording runs or an
    // upload is in flight. True when the pipeline was rebuilt.
    bool rebuildIfMoved();
    // Stops the pipeline for a folder move; false, stopping nothing, while a recording runs or an
    // upload is in flight.
    bool pauseForMove();
    // The Settings window's folder changer over this flow; without a picker the changer's own
    // folder dialog asks, opened at the folder in use. The store and the library must outlive the
    // changer.
    std::unique_ptr<RecordingsFolderChanger> makeChanger(
        RuzoviredSettingsStore& settings, LibraryWindowModel& library,
        std::function<std::optional<std::filesystem::path>(const std::filesystem::path& startAt)> pickFolder =
            {});

  private:
    void noteFolder(const RecordingsFolder& folder, bool nothingLive,
                    const std::shared_ptr<RecordingKeyStore>& keyStore);
    void startReconcile(const std::filesystem::path& from, const std::filesystem::path& to);
    void recoverDefaultAudioRoot(const std::shared_ptr<RecordingKeyStore>& keyStore);
    void announceFallback();

    Dependencies deps_;
    CapturePipelineControl& pipeline_;
    bool launchRecoveryRan_ = false;
    std::optional<RecordingsFolder> folderAtBuild_;
    std::optional<RecordingsFolder> announcedFallback_;
    PlaceFolderNotice placeNotice_;
};

}  // namespace ruzovired
