/*
 * Carries out the folder mover's file operations with POSIX calls and `std::filesystem`, and
 * `live` bundles them into a `FileSystem`. Copying walks a tree depth first and flushes each file
 * and folder it makes, while sizes and digests come from one shared walk that builds the same
 * keys, so the maps of a source and its copy can be compared directly. Entries are examined with
 * `lstat`, so links below a folder are not followed. Failures leave the throwing operations as
 * `FileError` with the platform's error number.
 */
#include "storage/MoverFileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/PosixWrites.h"
#include "support/Uuid.h"

namespace ruzovired::RecordingsFolderMover {

namespace {

using Path = std::filesystem::path;

// Closes now, so that a failing close is reported.
void closeOrThrow(FileDescriptor& fd, const Path& path) {
    if (fd.close() != 0) {
        throw FileError(errno, "close", path);
    }
}

// `O_NOFOLLOW` makes the open fail when the last component is a symbolic link, so a link put in
// place of a file after its `lstat` is not read through. The returned `FileDescriptor` owns the
// descriptor.
FileDescriptor openOrThrow(const Path& path, int flags, mode_t mode = 0) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        throw FileError(errno, "open", path);
    }
    return FileDescriptor(fd);
}

std::optional<struct stat> linkStatus(const Path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // Only a missing entry becomes `nullopt`. Any other failure throws, so a caller can't
        // mistake an unreadable entry for an absent one.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw FileError(errno, "lstat", path);
    }
    return info;
}

// Entry names of a folder, "." and ".." left out.
std::vector<std::string> entryNames(const Path& folder) {
    std::error_code error;
    std::vector<std::string> names;
    std::filesystem::directory_iterator it(folder, error);
    // A failed `increment` also ends the loop, so the error has to be looked at again afterwards;
    // otherwise a listing cut short would pass for a complete one.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (error) {
        throw FileError(error.value(), "list", folder);
    }
    return names;
}

// Reads a file in chunks (channel files are never mapped) and hands each chunk on.
template <class Sink>
void readChunks(const Path& file, Sink&& sink) {
    auto in = openOrThrow(file, O_RDONLY);
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const auto got = ::read(in.get(), buffer.data(), buffer.size());
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileError(errno, "read", file);
        }
        if (got == 0) {
            return;
        }
        // The view points into `buffer`, which the next read overwrites, so a sink must use or
        // copy the chunk before it returns.
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}

// Syncing a directory makes its entries durable; syncing a file alone does not promise that its
// name survives a power loss.
void flushFolder(const Path& folder) {
    auto fd = openOrThrow(folder, O_RDONLY | O_DIRECTORY);
    if (::fsync(fd.get()) != 0) {
        throw FileError(errno, "fsync", folder);
    }
}

void copyFile(const Path& from, const Path& to, mode_t mode) {
    // `O_EXCL` refuses a target that already exists. The file stays private to its owner while it
    // is being filled and gets the source's mode only once the content is complete.
    auto out = openOrThrow(to, O_WRONLY | O_CREAT | O_EXCL, 0600);
    readChunks(from, [&](std::string_view chunk) {
        if (const int error = writeAll(out.get(), chunk); error != 0) {
            throw FileError(error, "write", to);
        }
    });
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644. `fchmod` is not subject to the umask, as the mode given to `open` is, and it
    // comes before `fsync` so that the mode is flushed too.
    if (::fchmod(out.get(), mode & 07777) != 0) {
        throw FileError(errno, "fchmod", to);
    }
    if (::fsync(out.get()) != 0) {
        throw FileError(errno, "fsync", to);
    }
    closeOrThrow(out, to);
}

// The link's target text is taken over unchanged, so a relative target is resolved from the new
// location.
void copyLink(const Path& from, const Path& to) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(from, error);
    if (!error) {
        std::filesystem::create_symlink(target, to, error);
    }
    if (error) {
        throw FileError(error.value(), "copy link", from);
    }
}

// Links are copied as links and never followed; sockets, pipes and devices are passed over.
void copyTree(const Path& from, const Path& to, mode_t mode) {
    // Fails with `EEXIST` when the target is already there, so a copy never merges into an
    // existing folder. The owner gets full access during the copy even if the source folder is
    // read-only; its real mode is set after the children are in place.
    if (::mkdir(to.c_str(), 0700) != 0) {
        throw FileError(errno, "mkdir", to);
    }
    for (const auto& name : entryNames(from)) {
        const auto source = from / name;
        const auto info = linkStatus(source);
        // The entry disappeared between the listing and this call; it is left out rather than
        // failing the copy.
        if (!info) {
            continue;
        }
        if (S_ISDIR(info->st_mode)) {
            copyTree(source, to / name, info->st_mode);
        } else if (S_ISREG(info->st_mode)) {
            copyFile(source, to / name, info->st_mode);
        } else if (S_ISLNK(info->st_mode)) {
            copyLink(source, to / name);
        }
    }
    if (::chmod(to.c_str(), mode & 07777) != 0) {
        throw FileError(errno, "chmod", to);
    }
    // Children have been flushed by now, so this makes their names in `to` durable. The entry for
    // `to` itself lives in its parent, which needs a `flush` of its own.
    flushFolder(to);
}

// Calls visit(key, path, status) for every regular file below a folder, links not followed.
template <class Visit>
void walkRegularFiles(const Path& folder, const std::string& prefix, Visit& visit) {
    for (const auto& name : entryNames(folder)) {
        const auto path = folder / name;
        const auto info = linkStatus(path);
        if (!info) {
            continue;
        }
        // Starting from an empty prefix, a file "b" in subfolder "a" gets the key "/a/b". The keys
        // hold nothing of the outer folder's path.
        const auto key = prefix + "/" + name;
        if (S_ISDIR(info->st_mode)) {
            walkRegularFiles(path, key, visit);
        } else if (S_ISREG(info->st_mode)) {
            visit(key, path, *info);
        }
    }
}

// Uses `lstat`, so a symbolic link to a directory is refused with `ENOTDIR` instead of being
// followed.
void requireDirectory(const Path& folder) {
    const auto info = linkStatus(folder);
    if (!info) {
        throw FileError(ENOENT, "lstat", folder);
    }
    if (!S_ISDIR(info->st_mode)) {
        throw FileError(ENOTDIR, "open folder", folder);
    }
}

// A root that does not exist counts as having no recordings. Hidden names, names that are not
// UUIDs, plain files and links to directories are all skipped.
std::vector<Path> liveItemDirectories(const Path& root) {
    if (!linkStatus(root)) {
        return {};
    }
    std::vector<Path> folders;
    for (const auto& name : entryNames(root)) {
        if (name.starts_with('.') || !Uuid::parse(name)) {
            continue;
        }
        const auto info = linkStatus(root / name);
        if (info && S_ISDIR(info->st_mode)) {
            folders.push_back(root / name);
        }
    }
    return folders;
}

// Here links are followed, so the answer is about the volume the folder really lies on. If either
// path can't be read the answer is false.
bool liveIsSameVolume(const Path& a, const Path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

void renameNoReplace(const Path& from, const Path& to) {
    // The kernel checks and renames in one step, so an existing target gives `EEXIST` and is
    // thrown. `EINVAL` and `ENOSYS` can mean that the flag is unsupported, and only those lead to
    // the plain rename; an `EINVAL` with another cause, such as moving a folder into itself, fails
    // there again.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        throw FileError(errno, "rename", from);
    }
    // A file system that cannot refuse to replace: the mover has checked the target is absent.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw FileError(errno, "rename", from);
    }
}

void copyFolder(const Path& from, const Path& to) {
    requireDirectory(from);
    const auto info = linkStatus(from);
    copyTree(from, to, info->st_mode);
}

FileSystem::FileSizes liveFileSizes(const Path& folder) {
    requireDirectory(folder);
    FileSystem::FileSizes sizes;
    // A named lambda is needed because `walkRegularFiles` takes its visitor by non-const reference
    // and passes the same one down the recursion.
    auto visit = [&](const std::string& key, const Path&, const struct stat& info) {
        sizes[key] = static_cast<std::int64_t>(info.st_size);
    };
    walkRegularFiles(folder, "", visit);
    return sizes;
}

FileSystem::FileDigests liveFileDigests(const Path& folder) {
    requireDirectory(folder);
    FileSystem::FileDigests digests;
    auto visit = [&](const std::string& key, const Path& path, const struct stat&) {
        // Each file gets a fresh hash, fed chunk by chunk, so memory use does not grow with the
        // file's size.
        Sha256 hash;
        readChunks(path, [&](std::string_view chunk) { hash.update(chunk); });
        digests[key] = hash.finish();
    };
    walkRegularFiles(folder, "", visit);
    return digests;
}

// A path that does not exist is not an error here, and a symbolic link is removed itself, not what
// it points to.
void removeItem(const Path& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        throw FileError(error.value(), "remove", path);
    }
}

}  // namespace

FileSystem FileSystem::live() {
    return FileSystem{
        .itemDirectories = liveItemDirectories,
        .exists =
            [](const Path& path) {
                struct stat info {};
                // Anything that cannot be told absent counts as present: it must not be replaced.
                return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
            },
        .isSameVolume = liveIsSameVolume,
        .rename = renameNoReplace,
        .copy = copyFolder,
        .fileSizes = liveFileSizes,
        .fileDigests = liveFileDigests,
        .flush = flushFolder,
        .remove = removeItem,
    };
}

}  // namespace ruzovired::RecordingsFolderMover
