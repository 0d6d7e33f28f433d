/*
 * Moves recording folders between two roots in name order and tells the caller how far it got.
 * Each folder is renamed if the volumes allow it, or else copied to a staging name, compared,
 * renamed into place and flushed before its source is removed. A folder already at the target is
 * compared instead, which lets a repeated run finish an interrupted one. A process-wide counter
 * shows other threads that a move is running.
 */
#include "storage/RecordingsFolderMover.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>

#include "diagnostics/LogEvent.h"
#include "storage/RecordingItem.h"
#include "support/AtomicFile.h"
#include "support/FileError.h"
#include "support/SystemLog.h"

namespace ruzovired::RecordingsFolderMover {

namespace {

using Path = std::filesystem::path;

const SystemLog& moverLog() {
    static const SystemLog log("recording-store");
    return log;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

std::vector<Path> sortedByName(std::vector<Path> folders) {
    std::sort(folders.begin(), folders.end(),
              [](const Path& a, const Path& b) { return a.filename().string() < b.filename().string(); });
    return folders;
}

// Digests are computed only when the sizes agree, so a difference in size is found without them.
bool sameFiles(const Path& a, const Path& b, const FileSystem& fs) {
    return fs.fileSizes(a) == fs.fileSizes(b) && fs.fileDigests(a) == fs.fileDigests(b);
}

// Copies into "<name>.moving" beside the target, checks it against the source, publishes it and
// flushes the destination root. On failure the staging folder goes and the source is untouched.
void copyVerifyPublish(const Path& source, const Path& target, const FileSystem& fs) {
    const auto staging = target.parent_path() / (target.filename().string() + ".moving");
    // The staging name is fixed for each recording, so a run that was cut short can leave one
    // behind; copying must start without it.
    if (fs.exists(staging)) {
        fs.remove(staging);
    }
    try {
        fs.copy(source, staging);
        if (!sameFiles(source, staging, fs)) {
            throw CopyMismatch();
        }
        // The final name appears only after the comparison, so a partial copy never stands under
        // it. If the flush then throws, both folders exist, and a later run settles them through
        // the comparison in handle.
        fs.rename(staging, target);
        fs.flush(target.parent_path());
    } catch (...) {
        // An error of the cleanup is swallowed so that the original one is what the caller gets.
        try {
            fs.remove(staging);
        } catch (...) {
        }
        throw;
    }
}

bool isCrossDevice(const std::exception& error) {
    const auto* file = dynamic_cast<const FileError*>(&error);
    return file != nullptr && file->errorNumber() == EXDEV;
}

void moveOne(const Path& folder, const Path& target, const Path& to, const FileSystem& fs) {
    // A rename can still fail with EXDEV on one volume, for example between two bind mounts, so
    // that error alone falls through to the copy.
    if (fs.isSameVolume(folder, to)) {
        try {
            fs.rename(folder, target);
            return;
        } catch (const std::exception& error) {
            if (!isCrossDevice(error)) {
                throw;
            }
        }
    }
    copyVerifyPublish(folder, target, fs);
    // Reached only once the copy is verified, published and flushed; any earlier removal could
    // lose the recording.
    fs.remove(folder);
}

enum class Step { moved, conflicting };

// One recording. A copy already at the target is taken when identical, else left for the report.
Step handle(const Path& folder, const Path& to, const FileSystem& fs) {
    const auto name = folder.filename().string();
    const auto target = to / name;
    if (!fs.exists(target)) {
        moveOne(folder, target, to, fs);
        return Step::moved;
    }
    // This is also the state left by a run that ended between publishing the copy and removing the
    // source.
    if (sameFiles(folder, target, fs)) {
        fs.remove(folder);
        return Step::moved;
    }
    moverLog().warning("mover: recording " + name +
                       " is in both folders with different files; both copies kept");
    return Step::conflicting;
}

// A count rather than a flag: when one of two overlapping moves ends, it drops from 2 to 1 and a
// move is still reported.
std::atomic<int> movesUnderWay{0};

// Counts one move for its whole run, every way out included.
struct MoveUnderWay {
    MoveUnderWay() { movesUnderWay.fetch_add(1); }
    ~MoveUnderWay() { movesUnderWay.fetch_sub(1); }
    // A copy would be subtracted twice but added once, so copying is ruled out.
    MoveUnderWay(const MoveUnderWay&) = delete;
    MoveUnderWay& operator=(const MoveUnderWay&) = delete;
};

void report(const MoveCallbacks& callbacks, const std::exception& error) {
    if (callbacks.onFailure) {
        callbacks.onFailure(error);
    }
}

}  // namespace

bool anyMoveInProgress() {
    return movesUnderWay.load() > 0;
}

LogEvent Outcome::logEvent() const {
    const auto outcome = kind == Kind::moved          ? LogEvent::ReconcileOutcome::moved
                         : kind == Kind::deferredLive ? LogEvent::ReconcileOutcome::deferredLive
                                                      : LogEvent::ReconcileOutcome::failed;
    return LogEvent::recordingsFolderReconciled(outcome, moved);
}

CopyMismatch::CopyMismatch() : std::runtime_error("the copied recording folder does not match its source") {}

// The base class is initialized before names_, so the message is built while the names are still
// there to read.
ConflictingCopies::ConflictingCopies(std::vector<std::string> names)
    : std::runtime_error("recordings in both folders with different files were left in place: " +
                         joined(names)),
      names_(std::move(names)) {}

Outcome moveFinishedItems(const Path& from, const Path& to, const std::function<bool()>& isLive,
                          const std::optional<std::set<std::string>>& only, const MoveCallbacks& callbacks,
                          const FileSystem& fs) {
    // Declared first so that the listing and the failure callbacks also run while the move counts
    // as under way.
    const MoveUnderWay underWay;
    std::vector<Path> folders;
    try {
        folders = sortedByName(fs.itemDirectories(from));
    } catch (const std::exception& error) {
        report(callbacks, error);
        return {Outcome::Kind::failed, 0};
    }
    std::int64_t moved = 0;
    std::vector<std::string> conflicting;
    for (const auto& folder : folders) {
        const auto name = folder.filename().string();
        if (only && !only->contains(name)) {
            continue;
        }
        // Asked after the name filter, so skipped folders cost no call. The function is called
        // unchecked and must not be empty, unlike the callbacks.
        if (isLive()) {
            return {Outcome::Kind::deferredLive, moved};
        }
        try {
            if (handle(folder, to, fs) == Step::conflicting) {
                conflicting.push_back(name);
                continue;
            }
        } catch (const std::exception& error) {
            report(callbacks, error);
            return {Outcome::Kind::failed, moved};
        }
        ++moved;
        if (callbacks.onMoved) {
            callbacks.onMoved(name);
        }
    }
    // Conflicts do not stop the loop: with five folders and one conflict, four are moved,
    // onFailure is called once with the one name, and the outcome is failed with a count of 4.
    if (!conflicting.empty()) {
        report(callbacks, ConflictingCopies(std::move(conflicting)));
        return {Outcome::Kind::failed, moved};
    }
    return {Outcome::Kind::moved, moved};
}

std::vector<FinishedItem> finishedItems(const Path& root, const FileSystem& fs) {
    std::vector<FinishedItem> items;
    for (const auto& folder : sortedByName(fs.itemDirectories(root))) {
        std::int64_t bytes = 0;
        for (const auto& [key, size] : fs.fileSizes(folder)) {
            // The sum stops at the maximum instead of overflowing. Were the maximum 100, with 90
            // bytes so far and a size of 20, 20 exceeds the 10 left and the result is 100.
            bytes = size > std::numeric_limits<std::int64_t>::max() - bytes
                        ? std::numeric_limits<std::int64_t>::max()
                        : bytes + size;
        }
        items.push_back({folder.filename().string(), bytes});
    }
    return items;
}

bool metaSaysFinalized(const Path& folder) {
    try {
        const auto text = readFileIfExists(folder / "meta.json");
        // A missing file gives no text and ends the test there, while errors of reading or
        // decoding arrive as exceptions.
        return text && RecordingItem::fromJson(*text).isFinalized;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ruzovired::RecordingsFolderMover
