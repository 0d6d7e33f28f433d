#pragma once

#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "storage/MoverFileSystem.h"

namespace ruzovired {

// The mover's file operations over another set (the live one by default), for tests: every call is
// recorded, a chosen call can fail, a crash can be simulated, and the volume comparison can be forced.
class MoverFileSystemDouble {
  public:
    enum class Operation {
        itemDirectories,
        exists,
        isSameVolume,
        rename,
        copy,
        fileSizes,
        fileDigests,
        flush,
        remove
    };

    explicit MoverFileSystemDouble(
        RecordingsFolderMover::FileSystem base = RecordingsFolderMover::FileSystem::live());

    // The `occurrence`-th call of `operation` from now on (1 = the next) throws FileError with
    // `errorNumber` and does nothing.
    void failOn(Operation operation, int occurrence = 1, int errorNumber = EIO);
    // After `operations` more calls have run, every call throws without effect, as if the process had
    // stopped there.
    void crashAfter(int operations);
    // Overrides the answer of isSameVolume.
    void setSameVolume(std::optional<bool> answer);

    int count(Operation operation) const;
    std::vector<Operation> calls() const;

    // Operations bound to this double; it must outlive them.
    RecordingsFolderMover::FileSystem fileSystem();

  private:
    // Records the call and throws when it is to fail.
    void enter(Operation operation, const std::filesystem::path& path);

    RecordingsFolderMover::FileSystem base_;
    mutable std::mutex mutex_;
    std::vector<Operation> calls_;
    std::map<Operation, std::pair<int, int>> failures_;  // operation -> (calls left before, errno)
    std::optional<int> crashBudget_;
    std::optional<bool> sameVolume_;
};

}  // namespace ruzovired
