#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace ruzovired {

// A self-check that the key never reaches the disk.
namespace KeyMaterialScan {

// Whether any regular file below the folder holds the bytes as one contiguous run. Files are read
// in blocks (a run that straddles two blocks is found), symbolic links are not followed, files that
// cannot be read are skipped and a folder that cannot be walked gives false.
bool folderContains(const std::filesystem::path& folder, std::span<const std::uint8_t> needle);

}  // namespace KeyMaterialScan

}  // namespace ruzovired
