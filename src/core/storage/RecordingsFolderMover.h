#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/MoverFileSystem.h"

namespace ruzovired {

class LogEvent;

// Moves the recordings of one recordings folder into another, one recording folder at a time, so
// that every recording is whole in at least one of the two folders at every step, a crash included.
namespace RecordingsFolderMover {

struct Outcome {
    enum class Kind {
        moved,         // every recording was handled
        deferredLive,  // a capture was running; stopped before the next recording
        failed,        // an operation failed, or copies in both folders differ
    };
    Kind kind;
    std::int64_t moved;  // recording folders moved before the call ended

    // The "recordingsFolderReconciled" event of this outcome.
    LogEvent logEvent() const;

    bool operator==(const Outcome&) const = default;
};

// A copied recording folder does not match its source.
class CopyMismatch : public std::runtime_error {
  public:
    CopyMismatch();
};

// Recordings found in both folders with different files; both copies were kept.
class ConflictingCopies : public std::runtime_error {
  public:
    explicit ConflictingCopies(std::vector<std::string> names);
    const std::vector<std::string>& names() const { return names_; }

  private:
    std::vector<std::string> names_;
};

struct FinishedItem {
    std::string name;
    std::int64_t bytes;

    bool operator==(const FinishedItem&) const = default;
};

struct MoveCallbacks {
    // Called with the folder name after each recording that moved.
    std::function<void(const std::string& name)> onMoved;
    // Called once when the move fails.
    std::function<void(const std::exception& error)> onFailure;
};

// Moves every recording folder of `from` (in name order; only those named in `only` when given) into
// `to`: a rename on one volume, otherwise a flushed copy checked file by file by size and SHA-256,
// published by a rename, and only then the source removed. `isLive` is asked before each recording
// and stops the move while a capture runs. A recording already in `to` with identical files is taken
// from there; one with different files is left in both and reported at the end. Never throws.
Outcome moveFinishedItems(const std::filesystem::path& from, const std::filesystem::path& to,
                          const std::function<bool()>& isLive,
                          const std::optional<std::set<std::string>>& only = std::nullopt,
                          const MoveCallbacks& callbacks = {},
                          const FileSystem& fileSystem = FileSystem::live());

// What a move out of `root` would take, in name order, with the bytes of each; the first error of
// listing or sizing is thrown.
std::vector<FinishedItem> finishedItems(const std::filesystem::path& root,
                                        const FileSystem& fileSystem = FileSystem::live());

// Whether a move of this process is under way, on any thread: until it ends, a recording missing
// from either folder may only be on its way.
bool anyMoveInProgress();

// Whether the folder's "meta.json" says the recording is finalized; no when it is missing, unreadable
// or does not decode.
bool metaSaysFinalized(const std::filesystem::path& folder);

}  // namespace RecordingsFolderMover

}  // namespace ruzovired
