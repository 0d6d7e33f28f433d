#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace ruzovired {

// One file-system call of a durable write, as a power-loss replay needs it: a new file or folder,
// bytes written at an offset, a cut to a length, a flush of a file's data or of a folder's entries,
// a rename or a removal. A plain value.
struct FileCall {
    enum class Kind { createFile, write, truncate, syncFile, rename, unlink, makeFolder, syncFolder };

    Kind kind = Kind::write;
    std::filesystem::path path;    // the file or folder; a rename's source
    std::filesystem::path target;  // a rename's destination
    std::uint64_t offset = 0;      // where a write starts; the length a truncate leaves
    std::string bytes;             // what a write puts there

    bool operator==(const FileCall&) const = default;
};

}  // namespace ruzovired
