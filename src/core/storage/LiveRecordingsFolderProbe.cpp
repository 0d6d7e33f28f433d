/*
 * Fills a RecordingsFolderProbe with functions that ask the running system about a folder. The
 * directory, writable and read-only answers each come from one system call and are false when it
 * fails. The local-volume answer resolves the path, reads the mount table anew on each call and
 * judges the type of the mount that holds the folder.
 */
#include "storage/LiveRecordingsFolderProbe.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "storage/MountInfo.h"
#include "support/AtomicFile.h"

namespace ruzovired {

namespace {

bool isDirectory(const std::filesystem::path& folder) {
    // stat follows symbolic links, so a link to a directory counts as one.
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isWritable(const std::filesystem::path& folder) {
    // This fails on a read-only file system too; isReadOnlyVolume tells that case from missing
    // permission.
    return ::access(folder.c_str(), W_OK) == 0;
}

bool isReadOnlyVolume(const std::filesystem::path& folder) {
    struct statvfs info {};
    return ::statvfs(folder.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

// Unknown counts as local, so that a volume we cannot classify is judged by the writable test.
bool isLocalVolume(const std::filesystem::path& mountInfo, const std::filesystem::path& folder) {
    std::error_code error;
    // Links are resolved first, since the folder may really lie on another mount than its path
    // suggests.
    const auto resolved = std::filesystem::canonical(folder, error);
    if (error) {
        return true;
    }
    std::optional<std::string> text;
    try {
        text = readFileIfExists(mountInfo);
    } catch (const std::exception&) {
        return true;
    }
    if (!text) {
        return true;
    }
    const auto mount = mountHolding(parseMountInfo(*text), resolved);
    return !mount || !isNetworkFileSystemType(mount->fileSystemType);
}

}  // namespace

RecordingsFolderProbe liveRecordingsFolderProbe(std::filesystem::path mountInfo) {
    return RecordingsFolderProbe{
        .isDirectory = isDirectory,
        .isWritable = isWritable,
        .isReadOnlyVolume = isReadOnlyVolume,
        .isLocalVolume =
            [mountInfo = std::move(mountInfo)](const std::filesystem::path& folder) {
                return isLocalVolume(mountInfo, folder);
            },
        .resolveBookmark = [](const std::vector<std::uint8_t>&) -> std::optional<std::filesystem::path> {
            // No bookmark resolves here, whatever its bytes.
            return std::nullopt;
        },
    };
}

RecordingsFolderProbe RecordingsFolderProbe::live() {
    return liveRecordingsFolderProbe();
}

}  // namespace ruzovired
