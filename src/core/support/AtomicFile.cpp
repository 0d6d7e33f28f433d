/*
 * Replaces files so that a reader of the target sees either the old contents or the new, never a
 * part. The bytes go to a temporary file, which is flushed, closed and renamed over the target,
 * after which the folder is flushed so that the rename lasts. The two writers differ only in how
 * the temporary is named and created, and share publish for the rest. Reading a file, recognising
 * temporary names and creating folders durably complete the set, and the writing steps are
 * reported to FileCallTrace as they happen.
 */
#include "support/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

#include <fmt/format.h>

#include "support/FileCallTrace.h"
#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/PosixWrites.h"

namespace ruzovired {
namespace {

[[noreturn]] void fail(const char* operation, const std::filesystem::path& path) {
    // Reads errno at this moment, so it must be called before anything else can overwrite the
    // failed call's value.
    throw FileError(errno, operation, path);
}

std::filesystem::path folderOf(const std::filesystem::path& target) {
    auto folder = target.parent_path();
    // A bare name such as "a.bin" has no parent part; "." gives the folder flush something it can
    // open.
    return folder.empty() ? std::filesystem::path(".") : folder;
}

constexpr std::size_t kTemporaryDigits = 16;
constexpr std::string_view kTemporarySuffix = ".tmp";

std::filesystem::path temporaryNameFor(const std::filesystem::path& target) {
    // One generator per thread needs no lock. For the target "/s/a.bin" and the number 255 the
    // name is "/s/.a.bin.00000000000000ff.tmp". It lies in the target's own folder because rename
    // cannot cross file systems.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return folderOf(target) / fmt::format(".{}.{:0{}x}{}", target.filename().string(), generator(),
                                          kTemporaryDigits, kTemporarySuffix);
}

// Creates a fresh temporary beside the target, never opening an existing file.
std::pair<FileDescriptor, std::filesystem::path> createTemporary(const std::filesystem::path& target,
                                                                 mode_t mode) {
    for (int attempt = 0;; ++attempt) {
        auto path = temporaryNameFor(target);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            FileCallTrace::note({.kind = FileCall::Kind::createFile, .path = path});
            return {FileDescriptor(fd), path};
        }
        // Only a name already taken is worth another try with a new number. Attempts run from 0 to
        // 16, so the seventeenth collision is reported.
        if (errno != EEXIST || attempt >= 16) {
            fail("open", path);
        }
    }
}

void syncFolderOrThrow(const std::filesystem::path& folder) {
    FileCallTrace::note({.kind = FileCall::Kind::syncFolder, .path = folder});
    if (const int error = syncFolder(folder); error != 0) {
        throw FileError(error, "fsync", folder);
    }
}

void fillAndRename(FileDescriptor& fd, const std::filesystem::path& temporary,
                   const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    // The umask may have narrowed the creation mode; the file must end with exactly the mode asked.
    if (::fchmod(fd.get(), mode) != 0) {
        fail("fchmod", temporary);
    }
    // The check avoids copying the whole contents into a string when no trace is listening.
    if (FileCallTrace::active()) {
        FileCallTrace::note({.kind = FileCall::Kind::write, .path = temporary, .bytes = std::string(bytes)});
    }
    if (const int error = writeAll(fd.get(), bytes); error != 0) {
        throw FileError(error, "write", temporary);
    }
    FileCallTrace::note({.kind = FileCall::Kind::syncFile, .path = temporary});
    // The data must reach the disk before the rename; otherwise a power loss could leave the
    // target's name on an empty or partial file.
    if (::fsync(fd.get()) != 0) {
        fail("fsync", temporary);
    }
    // Closing can still report a delayed write error, so it happens while the old target is
    // untouched.
    if (fd.close() != 0) {
        fail("close", temporary);
    }
    FileCallTrace::note({.kind = FileCall::Kind::rename, .path = temporary, .target = target});
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail("rename", target);
    }
}

// Fills the open temporary and renames it over the target, then flushes the folder; on failure
// the temporary is removed and the target stays as it was.
void publish(FileDescriptor& fd, const std::filesystem::path& temporary, const std::filesystem::path& target,
             std::string_view bytes, mode_t mode) {
    try {
        fillAndRename(fd, temporary, target, bytes, mode);
    } catch (...) {
        FileCallTrace::note({.kind = FileCall::Kind::unlink, .path = temporary});
        ::unlink(temporary.c_str());
        throw;
    }
    // Outside the try because the temporary's name is gone by now. An error thrown here means the
    // target already has the new contents, but the rename might not survive a power loss.
    syncFolderOrThrow(folderOf(target));
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    auto [fd, temporary] = createTemporary(target, mode);
    publish(fd, temporary, target, bytes, mode);
}

void writeFileAtomicallyVia(const std::filesystem::path& target, const std::filesystem::path& temporary,
                            std::string_view bytes, mode_t mode) {
    // A temporary left by a crash is stale: nobody else writes under this name.
    FileCallTrace::note({.kind = FileCall::Kind::unlink, .path = temporary});
    ::unlink(temporary.c_str());
    // The unlink result is ignored since a missing file is the normal case; if a file could not be
    // removed, O_EXCL makes this open fail. The name is fixed, so there is no retry. It must be on
    // the target's file system for the rename to work.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd.isOpen()) {
        fail("open", temporary);
    }
    FileCallTrace::note({.kind = FileCall::Kind::createFile, .path = temporary});
    publish(fd, temporary, target, bytes, mode);
}

bool isAtomicTemporaryName(std::string_view entryName, std::string_view targetFileName) {
    // Position of the first digit, after a dot, the target name and another dot. For "a.bin" that
    // is 1 + 5 + 1 = 7, and the whole name has 7 + 16 + 4 = 27 characters. The length is compared
    // first, which keeps the later indexing in range.
    const std::size_t digitsAt = 1 + targetFileName.size() + 1;
    if (targetFileName.empty() || entryName.size() != digitsAt + kTemporaryDigits + kTemporarySuffix.size() ||
        entryName[0] != '.' || entryName.substr(1, targetFileName.size()) != targetFileName ||
        entryName[digitsAt - 1] != '.' || !entryName.ends_with(kTemporarySuffix)) {
        return false;
    }
    const auto digits = entryName.substr(digitsAt, kTemporaryDigits);
    // Upper-case digits are refused, as temporaryNameFor writes lower-case ones.
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::optional<std::string> readFileIfExists(const std::filesystem::path& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Only a missing file gives an empty optional; an existing empty file gives an empty
        // string, and other failures throw.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail("open", path);
    }
    std::string contents;
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            // A signal interrupted the read before it delivered data, so it is simply repeated.
            if (errno == EINTR) {
                continue;
            }
            fail("read", path);
        }
        if (got == 0) {
            return contents;
        }
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

void createPrivateDirectories(const std::filesystem::path& path, mode_t mode) {
    std::filesystem::path current;
    // Grows the path part by part, so "/a/b" is tried as "/", "/a" and "/a/b", and parents exist
    // before their children.
    for (const auto& part : path) {
        current /= part;
        if (::mkdir(current.c_str(), mode) == 0) {
            FileCallTrace::note({.kind = FileCall::Kind::makeFolder, .path = current});
            // mkdir's mode passes through the umask; a new folder gets exactly the mode asked.
            if (::chmod(current.c_str(), mode) != 0) {
                fail("chmod", current);
            }
            // Until its parent is flushed a new folder, and all written into it, can vanish with
            // the power.
            syncFolderOrThrow(folderOf(current));
            continue;
        }
        // Existing parents normally end up here. mkdir gives the same error for a plain file,
        // hence the stat, which follows links and so accepts a link to a folder. The mode of an
        // existing folder is not changed.
        if (errno != EEXIST) {
            fail("mkdir", current);
        }
        struct stat status {};
        if (::stat(current.c_str(), &status) != 0) {
            fail("stat", current);
        }
        if (!S_ISDIR(status.st_mode)) {
            // stat succeeded and set no error, so errno is filled in by hand for fail to read.
            errno = ENOTDIR;
            fail("mkdir", current);
        }
    }
}

}  // namespace ruzovired
