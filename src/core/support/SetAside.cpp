#include "support/SetAside.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/PosixWrites.h"

namespace ruzovired {
namespace {

std::filesystem::path candidateName(const std::filesystem::path& file, int number) {
    auto name = file.filename().string() + ".unreadable";
    if (number > 0) {
        name += "." + std::to_string(number);
    }
    return file.parent_path() / name;
}

// Renames without ever replacing the target; file systems without the no-replace flag fall back
// to a check first, which is enough for files only this process writes.
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result == 0 || errno != EINVAL) {
        return result;
    }
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

}  // namespace

std::filesystem::path setAsideUnreadable(const std::filesystem::path& file) {
    for (int number = 0;; ++number) {
        auto target = candidateName(file, number);
        if (renameWithoutReplacing(file, target) == 0) {
            syncFolder(file.parent_path());  // best effort: the rename is done
            return target;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw FileError(errno, "rename", file);
        }
    }
}

std::optional<std::filesystem::path> setAsideUnreadableIfPresent(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::symlink_status(file, error).type() == std::filesystem::file_type::not_found) {
        return std::nullopt;
    }
    return setAsideUnreadable(file);
}

}  // namespace ruzovired
