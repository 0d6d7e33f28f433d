/*
 * Wraps a set of file operations so that each call first passes through enter, which records it
 * and may throw, and only then reaches the base set. The lambdas made by fileSystem share this
 * object's call list, crash budget and pending failures, so settings changed later also affect
 * sets already handed out. The mutex guards that state but is not held while a base operation
 * runs.
 */
#include "storage/doubles/MoverFileSystemDouble.h"

#include <algorithm>
#include <utility>

#include "support/FileError.h"

namespace ruzovired {

using Path = std::filesystem::path;
using FileSystem = RecordingsFolderMover::FileSystem;

MoverFileSystemDouble::MoverFileSystemDouble(FileSystem base) : base_(std::move(base)) {}

void MoverFileSystemDouble::failOn(Operation operation, int occurrence, int errorNumber) {
    std::lock_guard lock(mutex_);
    // One failure can be pending for each operation; a second request for the same one replaces
    // the first along with its countdown.
    failures_[operation] = {occurrence, errorNumber};
}

void MoverFileSystemDouble::crashAfter(int operations) {
    std::lock_guard lock(mutex_);
    crashBudget_ = operations;
}

void MoverFileSystemDouble::setSameVolume(std::optional<bool> answer) {
    std::lock_guard lock(mutex_);
    sameVolume_ = answer;
}

int MoverFileSystemDouble::count(Operation operation) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), operation));
}

std::vector<MoverFileSystemDouble::Operation> MoverFileSystemDouble::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void MoverFileSystemDouble::enter(Operation operation, const Path& path) {
    std::lock_guard lock(mutex_);
    // Recorded before any throw, so count() and calls() include the calls that failed.
    calls_.push_back(operation);
    if (crashBudget_) {
        // The budget stays at 0 once spent. With crashAfter(2) two calls pass, taking it from 2 to
        // 0, and the third and all later ones throw. This comes before the failure countdown,
        // which therefore stands still after the crash.
        if (*crashBudget_ == 0) {
            throw FileError(EIO, "stopped", path);
        }
        --*crashBudget_;
    }
    const auto found = failures_.find(operation);
    // With an occurrence of 2 the first call lowers it to 1 and passes, and the second lowers it
    // to 0 and throws. Erasing the entry makes the failure happen once, so the third call passes
    // again.
    if (found != failures_.end() && --found->second.first == 0) {
        const int errorNumber = found->second.second;
        failures_.erase(found);
        throw FileError(errorNumber, "injected", path);
    }
}

FileSystem MoverFileSystemDouble::fileSystem() {
    return FileSystem{
        .itemDirectories =
            [this](const Path& root) {
                enter(Operation::itemDirectories, root);
                return base_.itemDirectories(root);
            },
        .exists =
            [this](const Path& path) {
                enter(Operation::exists, path);
                return base_.exists(path);
            },
        .isSameVolume =
            [this](const Path& a, const Path& b) {
                enter(Operation::isSameVolume, a);
                std::optional<bool> forced;
                {
                    // enter has already released the mutex, which is not recursive, so it can be
                    // taken again here. The answer is copied out so that the base comparison runs
                    // without the lock. A forced answer is still recorded and can still fail, as
                    // enter ran first.
                    std::lock_guard lock(mutex_);
                    forced = sameVolume_;
                }
                return forced ? *forced : base_.isSameVolume(a, b);
            },
        .rename =
            [this](const Path& from, const Path& to) {
                enter(Operation::rename, from);
                base_.rename(from, to);
            },
        .copy =
            [this](const Path& from, const Path& to) {
                enter(Operation::copy, from);
                base_.copy(from, to);
            },
        .fileSizes =
            [this](const Path& folder) {
                enter(Operation::fileSizes, folder);
                return base_.fileSizes(folder);
            },
        .fileDigests =
            [this](const Path& folder) {
                enter(Operation::fileDigests, folder);
                return base_.fileDigests(folder);
            },
        .flush =
            [this](const Path& folder) {
                enter(Operation::flush, folder);
                base_.flush(folder);
            },
        .remove =
            [this](const Path& path) {
                enter(Operation::remove, path);
                base_.remove(path);
            },
    };
}

}  // namespace ruzovired
