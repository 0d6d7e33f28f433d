#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <QtCore/QObject>

#include "storage/FolderMoves.h"
#include "storage/RecordingsFolder.h"
#include "storage/RecordingsFolderChoice.h"
#include "storage/RecordingsFolderMover.h"
#include "storage/RecordingsFolderProbe.h"

namespace ruzovired {

class LogEvent;
class RuzoviredSettingsStore;

// Moves the recordings to a folder the user picks, or back to the default folder: checks the
// folder, plans what moves, waits for the user's confirmation, moves on a worker thread with
// progress, then saves the choice and rebuilds the capture pipeline, or moves everything back and
// says why in `notice`. Refused while a recording runs or an upload is in flight. A main-thread
// QObject (`changed` follows every change of its state); the store must outlive it. The worker gets
// copies of the plan, the file operations and `isRecordingNow`, and hands its result back to the
// main thread. Destroying the changer waits for a running move to end and lands it there and then
// (saving the folder, or moving everything back), since no event loop may deliver the hand-back any
// more; it tells no observer. Nothing throws to the caller.
class RecordingsFolderChanger final : public QObject {
    Q_OBJECT

  public:
    struct Plan {
        std::filesystem::path source;
        std::filesystem::path target;
        // Saved when the move succeeds; nothing means the default folder.
        std::optional<RecordingsFolderChoice> choice;
        std::int64_t count;
        std::int64_t bytes;
        bool operator==(const Plan&) const = default;
    };

    struct Confirming {
        Plan plan;
        bool operator==(const Confirming&) const = default;
    };
    struct Moving {
        std::int64_t done;
        std::int64_t total;
        bool operator==(const Moving&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    using Phase = std::variant<Confirming, Moving, Idle>;

    struct Dependencies {
        // The default recordings folder; throws when it cannot be told.
        std::function<std::filesystem::path()> defaultRoot;
        RecordingsFolderProbe probe;
        // A recording runs or an upload is in flight. Main thread.
        std::function<bool()> isLive;
        // A recording runs; asked by the mover between folders, on its thread.
        std::function<bool()> isRecordingNow;
        // Asks the user for a folder, starting at the folder in use (empty when it cannot be told);
        // nothing when cancelled. Main thread.
        std::function<std::optional<std::filesystem::path>(const std::filesystem::path& startAt)> pickFolder;
        // Stops capture when nothing is live; false when it refused. Main thread.
        std::function<bool()> pausePipeline;
        std::function<bool()> recordingRunning;
        std::function<void()> rebuild;
        std::function<void()> reloadLibrary;
        RecordingsFolderMover::FileSystem fileSystem = RecordingsFolderMover::FileSystem::live();
        std::function<void(const LogEvent&)> record;
        // Where each move and each way back is counted while it touches the files, so that a quit
        // waits for it; nothing: a count of the changer's own, which nobody waits for.
        std::shared_ptr<FolderMoves> moves;
    };

    RecordingsFolderChanger(RuzoviredSettingsStore& settings, Dependencies dependencies,
                            QObject* parent = nullptr);
    ~RecordingsFolderChanger() override;

    const Phase& phase() const { return phase_; }
    bool isBlockedByLive() const { return isBlockedByLive_; }
    const std::optional<std::string>& notice() const { return notice_; }

    // The folder in use; nothing when the default root cannot be told.
    std::optional<RecordingsFolder> current() const;
    bool hasChoice() const;
    // The injected live check, for the Storage pane's poll.
    bool isLive() const;
    // Sets the live flag without a check; an equal value changes nothing.
    void setBlockedByLive(bool blocked);

    void change();
    void resetToDefault();
    void cancelMove();
    void confirmMove();

    // A directory dialog with the accept label "Choose", opened at `startAt` or, when that folder is
    // gone, at its nearest parent that is there (the home folder for an empty path); nothing when
    // cancelled.
    static std::optional<std::filesystem::path> openPanel(const std::filesystem::path& startAt);

    // The last component of a folder's path, a trailing separator ignored.
    static std::string folderName(const std::filesystem::path& folder);

    static std::string refusal(RecordingsFolder::Unavailable reason, const std::string& name);
    static std::string sheetTitle(std::int64_t count, const std::string& name);
    static std::string progress(std::int64_t done, std::int64_t total);
    static std::string moveFailed(const std::optional<std::string>& reason, const std::string& oldName);
    static std::optional<std::string> reason(RecordingsFolderMover::Outcome::Kind outcome,
                                             const std::exception* error);

  signals:
    void changed();

  private:
    struct MoveResult {
        RecordingsFolderMover::Outcome outcome;
        std::vector<std::string> moved;
        std::optional<std::string> failure;
    };

    bool notLive();
    void plan(const std::filesystem::path& target, const std::optional<RecordingsFolderChoice>& choice);
    void pauseAndCommit(const std::optional<RecordingsFolderChoice>& choice);
    void move(const Plan& plan);
    void landMove(const Plan& plan, const MoveResult& result);
    void commit(const std::optional<RecordingsFolderChoice>& choice);
    void rollBack(const Plan& plan, const std::vector<std::string>& moved,
                  RecordingsFolderMover::Outcome::Kind outcome, const std::optional<std::string>& failure);
    void landRollBack(const Plan& plan, std::size_t expected, const std::string& reasonText,
                      RecordingsFolderMover::Outcome back);
    // On the worker: keeps the landing for the main thread and asks it to run it.
    void handBack(std::function<void()> landing);
    // On the main thread: runs the landings handed back so far, in order.
    void landHandedBack();
    std::string nameOf(const std::filesystem::path& folder) const;
    void setPhase(Phase phase);
    void setNotice(std::optional<std::string> notice);
    void recordEvent(const LogEvent& event) const;

    RuzoviredSettingsStore& settings_;
    Dependencies deps_;
    Phase phase_ = Idle{};
    bool isBlockedByLive_ = false;
    std::optional<std::string> notice_;
    std::mutex handedBackMutex_;
    std::vector<std::function<void()>> handedBack_;
    std::jthread worker_;
};

}  // namespace ruzovired
