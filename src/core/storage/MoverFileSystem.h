#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/Sha256.h"

namespace ruzovired::RecordingsFolderMover {

// The file operations of the folder mover. Every field can be replaced so that a move runs against a
// scripted or failing file system; each may be called from any thread, and the throwing ones report
// the platform's error (FileError in the live set).
struct FileSystem {
    using Path = std::filesystem::path;
    // Keyed by the path relative to the folder, with a leading "/"; regular files only.
    using FileSizes = std::map<std::string, std::int64_t>;
    using FileDigests = std::map<std::string, Sha256::Digest>;

    // The recording folders directly inside a root: real directories named by a UUID.
    std::function<std::vector<Path>(const Path& root)> itemDirectories;
    std::function<bool(const Path&)> exists;
    std::function<bool(const Path&, const Path&)> isSameVolume;
    // Never replaces an existing target.
    std::function<void(const Path& from, const Path& to)> rename;
    // Recursive; modes kept, every file and folder flushed to disk.
    std::function<void(const Path& from, const Path& to)> copy;
    std::function<FileSizes(const Path& folder)> fileSizes;
    // SHA-256 of every regular file under a folder.
    std::function<FileDigests(const Path& folder)> fileDigests;
    // Flushes a folder's entries to disk.
    std::function<void(const Path& folder)> flush;
    // Recursive.
    std::function<void(const Path&)> remove;

    // The operations on this machine; symbolic links are never followed below a root.
    static FileSystem live();
};

}  // namespace ruzovired::RecordingsFolderMover
