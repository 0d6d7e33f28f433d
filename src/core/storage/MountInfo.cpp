/*
 * Turns the text of a mountinfo table into `MountEntry` values and answers questions about them.
 * `parseMountInfo` cuts the text into lines, `parseLine` picks the mount point and type out of
 * each, and `unescapeField` decodes both. `mountHolding` then searches that list for the mount a
 * path lies on, and its type can be handed to `isNetworkFileSystemType`. Everything works on its
 * arguments alone, with no file access and no shared state.
 */
#include "storage/MountInfo.h"

#include <array>

namespace ruzovired {

namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes space, tab, newline and backslash in mount points as "\" and three octal digits.
std::string unescapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound lets an escape end exactly at the end of the field. "\040" gives (0 << 6) | (4
        // << 3) | 0 = 32, a space. A backslash without three octal digits after it is kept as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            out.push_back(static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const auto end = line.find(' ', start);
        const auto stop = end == std::string_view::npos ? line.size() : end;
        if (stop > start) {
            fields.push_back(line.substr(start, stop - start));
        }
        start = stop + 1;
    }
    return fields;
}

// Fields: id, parent, major:minor, root, mount point, options, optional tags..., "-", type, source,
// super options.
std::optional<MountEntry> parseLine(std::string_view line) {
    const auto fields = splitFields(line);
    if (fields.size() < 7) {
        return std::nullopt;
    }
    // The number of optional tags varies, from none up, so the type can only be found relative to
    // the "-" after them. The search starts at index 6, behind the six fixed fields, and stops one
    // early so that `fields[i + 1]` exists.
    for (std::size_t i = 6; i + 1 < fields.size(); ++i) {
        if (fields[i] == "-") {
            return MountEntry{unescapeField(fields[4]), unescapeField(fields[i + 1])};
        }
    }
    return std::nullopt;
}

// Compares whole path components, not characters, so "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
// The mount point "/" holds every absolute path.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& mountPoint) {
    auto p = path.begin();
    for (const auto& part : mountPoint) {
        if (part.empty()) {
            continue;  // a trailing separator
        }
        if (p == path.end() || *p != part) {
            return false;
        }
        ++p;
    }
    return true;
}

}  // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (auto entry = parseLine(text.substr(start, end - start))) {
            mounts.push_back(std::move(*entry));
        }
        start = end + 1;
    }
    return mounts;
}

std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& mounts,
                                       const std::filesystem::path& path) {
    std::optional<MountEntry> best;
    std::size_t bestDepth = 0;
    for (const auto& mount : mounts) {
        if (!mount.mountPoint.is_absolute() || !isWithin(path, mount.mountPoint)) {
            continue;
        }
        const auto depth =
            static_cast<std::size_t>(std::distance(mount.mountPoint.begin(), mount.mountPoint.end()));
        // Depth counts components: "/" is 1, "/home" is 2. With `>=` a later mount of equal depth
        // wins, and since both hold the same path it is the same point mounted over.
        if (!best || depth >= bestDepth) {
            best = mount;
            bestDepth = depth;
        }
    }
    return best;
}

bool isNetworkFileSystemType(std::string_view type) {
    // Prefixes take in versioned names such as "nfs4" and "smb3"; the other types must match in
    // full.
    static constexpr std::array<std::string_view, 2> prefixes{"nfs", "smb"};
    static constexpr std::array<std::string_view, 8> exact{
        "cifs", "9p", "ceph", "glusterfs", "afs", "fuse.sshfs", "fuse.rclone", "fuse.gvfsd-fuse"};
    for (auto prefix : prefixes) {
        if (type.starts_with(prefix)) {
            return true;
        }
    }
    for (auto name : exact) {
        if (type == name) {
            return true;
        }
    }
    return false;
}

}  // namespace ruzovired
