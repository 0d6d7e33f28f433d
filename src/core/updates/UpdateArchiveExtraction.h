#pragma once

#include <filesystem>

#include "updates/UpdateArchiveFile.h"

namespace ruzovired {

// Unpacks a verified update archive (tar, gzip only) into an existing, empty staging folder with
// libarchive. Every entry must be a file, a folder or a symlink, named by a relative path without
// "..", and a symlink must lead to a place inside the staging folder; the first entry that isn't
// stops the unpacking with UpdateInstallError (RefusedEntry). Owners are never restored and
// set-id and sticky bits are dropped; nothing is written through a link. Whatever was written
// stays in the staging folder for the caller to remove. Blocks the calling thread.
void extractUpdateArchive(const UpdateArchiveFile& archive, const std::filesystem::path& staging);

}  // namespace ruzovired
