#pragma once

#include <string>

#include "updates/FolderInstall.h"
#include "updates/UpdateArchiveFile.h"

namespace ruzovired {

// Installs a verified archive into a folder installation: unpacks it into
// builds/.staging-<build>, checks that the staged Info.plist carries the offered build and this
// application's bundle id and that the executable is there, renames the staging folder to
// builds/<build> and then switches `current` to it in one step (a new link renamed over the old).
// Until that last step the running build and `current` are untouched; on failure the staging
// folder goes. Nothing from the archive is run. Blocks the calling thread; one install at a time
// per installation. Throws UpdateInstallError; std::invalid_argument for a build that is not digits.
class UpdateInstaller {
  public:
    UpdateInstaller(FolderInstall install, std::string bundleIdentifier)
        : install_(std::move(install)), bundleIdentifier_(std::move(bundleIdentifier)) {}

    void install(const UpdateArchiveFile& archive, const std::string& build) const;

  private:
    void stage(const UpdateArchiveFile& archive, const std::string& build,
               const std::filesystem::path& staging) const;
    void checkStagedBuild(const std::string& build, const std::filesystem::path& staging) const;
    void switchCurrent(const std::string& build) const;

    FolderInstall install_;
    std::string bundleIdentifier_;
};

}  // namespace ruzovired
