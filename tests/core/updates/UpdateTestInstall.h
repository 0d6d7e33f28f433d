#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ruzovired::testing {

// Lays out a folder installation of `build` under the folder: builds/<build> holding the build's
// tree (see updateTestBuild) and `current` naming it. Returns the executable's path.
std::filesystem::path layOutUpdateTestInstall(const std::filesystem::path& root, const std::string& build);

// The names in a folder, sorted; empty when it can't be read.
std::vector<std::string> updateTestFolderNames(const std::filesystem::path& folder);

}  // namespace ruzovired::testing
