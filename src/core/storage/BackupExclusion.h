#pragma once

#include <filesystem>
#include <string_view>

namespace ruzovired {

// Keeps a folder out of backups with the freedesktop common attribute "user.xdg.robots.backup" set
// to "false".
namespace BackupExclusion {

inline constexpr std::string_view kAttribute = "user.xdg.robots.backup";

// Sets the attribute. A file system without user attributes is logged and passed over; any other
// failure throws FileError.
void exclude(const std::filesystem::path& folder);

}  // namespace BackupExclusion

}  // namespace ruzovired
