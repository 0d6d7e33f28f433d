#pragma once

#include <filesystem>

namespace ruzovired::StoreDirectoryProtection {

// Creates the folder (0700, with missing parents; an existing one is left as it is), marks it
// excluded from backups and answers whether the mark reads back. On a file system without user
// attributes this is logged and the answer is false. A failure to create, mark or read back throws
// FileError.
bool protectRecordingStore(const std::filesystem::path& folder);

}  // namespace ruzovired::StoreDirectoryProtection
