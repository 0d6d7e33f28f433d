#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// Replaces the target with the bytes so that a reader sees either the old file or the whole new one,
// even across a crash: the bytes go to a temporary file created exclusively with the final mode in
// the same folder, are flushed to disk, the temporary is renamed over the target and the folder is
// flushed. On failure the old file stays, no temporary is left and FileError is thrown.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0600);

// The same through a temporary of a fixed name beside the target, for files whose temporary name
// others know; a temporary of that name left by a crash is replaced.
void writeFileAtomicallyVia(const std::filesystem::path& target, const std::filesystem::path& temporary,
                            std::string_view bytes, mode_t mode = 0600);

// Whether a folder entry's name is one that writeFileAtomically gives the temporary of a target of
// that file name (".<name>.<16 hex digits>.tmp"): what a crash in the middle of a write leaves.
bool isAtomicTemporaryName(std::string_view entryName, std::string_view targetFileName);

// The whole file, or nothing when it does not exist; any other failure throws FileError.
std::optional<std::string> readFileIfExists(const std::filesystem::path& path);

// Creates the missing folders of the path, each with the mode and flushed into its parent; folders
// that already exist keep theirs. Throws FileError.
void createPrivateDirectories(const std::filesystem::path& path, mode_t mode = 0700);

}  // namespace ruzovired
