#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// One line of a mountinfo table: where a file system is mounted and its type.
struct MountEntry {
    std::filesystem::path mountPoint;
    std::string fileSystemType;

    bool operator==(const MountEntry&) const = default;
};

// The mounts of a "/proc/<pid>/mountinfo" text in file order, octal escapes ("\040") decoded.
// Lines that are not well formed are passed over.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The mount that holds `path` (absolute, symbolic links already resolved): the longest matching mount
// point, the later one when a point is mounted over.
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts,
                                       const std::filesystem::path& path);

// Network and remote file systems (NFS, SMB, 9p, Ceph, Gluster, AFS, sshfs, rclone, GVfs).
bool isNetworkFileSystemType(std::string_view type);

}  // namespace ruzovired
