#include "UpdateTestInstall.h"

#include <algorithm>
#include <fstream>

#include "UpdateTestArchive.h"

namespace ruzovired::testing {

std::filesystem::path layOutUpdateTestInstall(const std::filesystem::path& root, const std::string& build) {
    const auto folder = root / "builds" / build;
    for (const auto& entry : updateTestBuild(build)) {
        const auto path = folder / entry.path;
        if (entry.kind == UpdateTestEntry::Kind::folder) {
            std::filesystem::create_directories(path);
        } else {
            std::ofstream(path, std::ios::binary) << entry.content;
            std::filesystem::permissions(path, static_cast<std::filesystem::perms>(entry.mode));
        }
    }
    std::filesystem::create_symlink("builds/" + build, root / "current");
    return folder / "bin" / "OrvikRuzovired";
}

std::vector<std::string> updateTestFolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ruzovired::testing
