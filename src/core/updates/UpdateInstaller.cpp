/*
 * Turns an update archive into the current build through file system steps ordered so that the old
 * link stays in place until the last rename. install turns away a bad or already current build
 * number, stage fills and checks a hidden sibling of the target, and only then does the staged
 * folder take the place of an old one with the same number. switchCurrent comes last because the
 * link it publishes names a folder that must already exist.
 */
#include "updates/UpdateInstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "configuration/InfoPlist.h"
#include "support/PosixWrites.h"
#include "updates/UpdateArchiveExtraction.h"
#include "updates/UpdateFeed.h"
#include "updates/UpdateInstallError.h"

namespace ruzovired {
namespace {

// The error number is an argument because it has two sources: removeTree takes it from an
// error_code, the direct system calls from errno.
[[noreturn]] void failInstallStep(const std::string& step, const std::filesystem::path& path,
                                  int errorNumber) {
    throw UpdateInstallError(
        UpdateInstallError::FileSystem{step + " " + path.string() + ": " + std::strerror(errorNumber)});
}

// A path that does not exist is no error for remove_all, so a first install passes through here
// unharmed.
void removeTree(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        failInstallStep("remove", path, error.value());
    }
}

// Removes the staging folder when the install leaves before handing it on.
class StagingCleanup {
  public:
    explicit StagingCleanup(std::filesystem::path path) : path_(std::move(path)) {}
    ~StagingCleanup() {
        if (!path_.empty()) {
            // Errors are dropped because this may run while another exception unwinds, and
            // throwing then would end the process.
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    StagingCleanup(const StagingCleanup&) = delete;
    StagingCleanup& operator=(const StagingCleanup&) = delete;

    void handedOn() { path_.clear(); }

  private:
    std::filesystem::path path_;
};

// An absent entry reads as empty text, so checkStagedBuild compares it like any other wrong value.
std::string plistText(const PlistDictionary& plist, std::string_view key) {
    const auto* text = plistEntry<std::string>(plist, key);
    return text == nullptr ? std::string() : *text;
}

}  // namespace

void UpdateInstaller::install(const UpdateArchiveFile& archive, const std::string& build) const {
    if (!isBuildNumber(build)) {
        // The feed's candidates are digits only; anything else would name a path.
        throw std::invalid_argument("not a build number: " + build);
    }
    // Without this refusal, the removal of the target below would delete the folder that `current`
    // points to.
    if (currentBuildOf(install_.root()) == build) {
        throw UpdateInstallError(UpdateInstallError::FileSystem{"build " + build + " is already current"});
    }
    const auto builds = install_.buildsFolder();
    const auto staging = builds / (".staging-" + build);
    // Set up before staging starts, so a half-unpacked folder also goes when stage throws.
    StagingCleanup cleanup(staging);
    stage(archive, build, staging);
    const auto target = builds / build;
    // rename cannot replace a folder that has content. For build 42, a leftover builds/42 goes
    // first, then builds/.staging-42 takes its name.
    removeTree(target);
    if (rename(staging.c_str(), target.c_str()) != 0) {
        failInstallStep("rename", staging, errno);
    }
    cleanup.handedOn();
    // Comes before the switch, so that the folder's new name is synced before a link depends on
    // it.
    syncFolder(builds);
    switchCurrent(build);
}

void UpdateInstaller::stage(const UpdateArchiveFile& archive, const std::string& build,
                            const std::filesystem::path& staging) const {
    // A folder left by an interrupted run would make mkdir fail with EEXIST and mix old files into
    // the new build.
    removeTree(staging);
    if (mkdir(staging.c_str(), 0755) != 0) {
        failInstallStep("mkdir", staging, errno);
    }
    extractUpdateArchive(archive, staging);
    checkStagedBuild(build, staging);
}

void UpdateInstaller::checkStagedBuild(const std::string& build, const std::filesystem::path& staging) const {
    const auto plistPath = InfoPlist::locate(staging / "bin");
    if (!plistPath) {
        throw UpdateInstallError(UpdateInstallError::Incomplete{"Info.plist"});
    }
    PlistDictionary plist;
    try {
        plist = InfoPlist::load(*plistPath);
    } catch (const InfoPlistError& error) {
        throw UpdateInstallError(UpdateInstallError::Unreadable{error.what()});
    }
    if (const auto found = plistText(plist, InfoPlistKey::bundleVersion); found != build) {
        throw UpdateInstallError(UpdateInstallError::WrongBuild{build, found});
    }
    if (const auto found = plistText(plist, InfoPlistKey::bundleIdentifier); found != bundleIdentifier_) {
        throw UpdateInstallError(UpdateInstallError::WrongBundle{bundleIdentifier_, found});
    }
    // With an error_code the test answers false for a missing file instead of throwing, so absence
    // is reported as Incomplete.
    std::error_code error;
    if (!std::filesystem::is_regular_file(staging / "bin" / FolderInstall::executableName, error)) {
        throw UpdateInstallError(
            UpdateInstallError::Incomplete{std::string("bin/") + FolderInstall::executableName});
    }
}

void UpdateInstaller::switchCurrent(const std::string& build) const {
    const auto link = install_.root() / (".current-" + build);
    // ENOENT is the usual case. A link left by an earlier attempt has to go because symlink does
    // not overwrite.
    if (unlink(link.c_str()) != 0 && errno != ENOENT) {
        failInstallStep("unlink", link, errno);
    }
    // The target is relative to the folder that holds the link: for build 42, .current-42 in the
    // root points to builds/42 beside it.
    const std::string target = "builds/" + build;
    if (symlink(target.c_str(), link.c_str()) != 0) {
        failInstallStep("symlink", link, errno);
    }
    if (rename(link.c_str(), install_.currentLink().c_str()) != 0) {
        // Saved first, since the unlink that follows may overwrite errno.
        const int failure = errno;
        unlink(link.c_str());
        failInstallStep("rename", link, failure);
    }
    syncFolder(install_.root());
}

}  // namespace ruzovired
