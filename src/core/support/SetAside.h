#pragma once

#include <filesystem>
#include <optional>

namespace ruzovired {

// Moves a file that could not be read out of the way so that a new one can take its place without
// destroying what may still be recovered by hand: "<name>.unreadable", or "<name>.unreadable.1",
// ".2", ... when that name is taken; an earlier copy is never replaced. Works for whatever stands
// at the path (a folder included) and flushes the folder. Returns the new path; throws FileError
// when the rename fails, and then the file stays where it was.
std::filesystem::path setAsideUnreadable(const std::filesystem::path& file);
// As setAsideUnreadable when anything stands at the path; nothing, and no change, when nothing does.
std::optional<std::filesystem::path> setAsideUnreadableIfPresent(const std::filesystem::path& file);

}  // namespace ruzovired
