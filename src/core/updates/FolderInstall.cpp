/*
 * Decides whether the running executable sits in a folder installation that may be replaced, and
 * then cleans up old builds or restarts through the `current` link. detect() works from the path's
 * text first and touches the disk only for the link and the folder checks. Its result holds the
 * root and the running build, from which the other operations derive their paths. Both detection
 * and cleanup rely on currentBuildOf() to read the link.
 */
#include "updates/FolderInstall.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "support/FileError.h"
#include "updates/UpdateFeed.h"

namespace ruzovired {
namespace {

using NotReplaceable = FolderInstall::NotReplaceable;

constexpr std::string_view kBuildLinkPrefix = "builds/";

bool isUnderUsr(const std::filesystem::path& path) {
    // Compares whole path steps, so "/usr/bin/x" matches while "/usrdata/x" does not.
    auto part = path.begin();
    return part != path.end() && *part == "/" && ++part != path.end() && *part == "usr";
}

// The folder is a folder (not a link to one), this user's, and this user may write in it.
std::optional<std::string> whyFolderIsNotOurs(const std::filesystem::path& folder) {
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return folder.string() + " is not a folder";
    }
    // The effective user is used here and, through AT_EACCESS, in the write check, since plain
    // access() would ask about the real user.
    if (status.st_uid != geteuid()) {
        return folder.string() + " belongs to another user";
    }
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
        return folder.string() + " can't be written";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> currentBuildOf(const std::filesystem::path& root) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(root / "current", error);
    const std::string text = error ? std::string() : target.string();
    // The link's text must have exactly this relative form; an absolute link to the same folder
    // gives nothing.
    if (!text.starts_with(kBuildLinkPrefix) || !isBuildNumber(text.substr(kBuildLinkPrefix.size()))) {
        return std::nullopt;
    }
    return text.substr(kBuildLinkPrefix.size());
}

FolderInstall::Detection FolderInstall::detect(const std::filesystem::path& executable) {
    // Normalizing first means the parent steps below see real names instead of "..". For
    // /home/u/app/builds/42/bin/OrvikRuzovired they give build 42 and root /home/u/app.
    const auto path = executable.lexically_normal();
    if (!path.is_absolute()) {
        return NotReplaceable{"the executable's path is not absolute"};
    }
    if (isUnderUsr(path)) {
        return NotReplaceable{"a system installation under /usr"};
    }
    const auto bin = path.parent_path();
    const auto buildFolder = bin.parent_path();
    const auto builds = buildFolder.parent_path();
    const std::string build = buildFolder.filename().string();
    if (path.filename() != executableName || bin.filename() != "bin" || !isBuildNumber(build) ||
        builds.filename() != "builds") {
        return NotReplaceable{"the executable is not in a folder installation's builds/<build>/bin"};
    }
    const auto root = builds.parent_path();
    // An unusable link yields an empty optional, which differs from any build and so is refused as
    // well.
    if (currentBuildOf(root) != build) {
        return NotReplaceable{"current does not name the running build"};
    }
    for (const auto& folder : {root, builds}) {
        if (auto why = whyFolderIsNotOurs(folder)) {
            return NotReplaceable{*why};
        }
    }
    return FolderInstall(root, build);
}

std::filesystem::path FolderInstall::runningExecutable() {
    std::error_code error;
    // On failure the path is empty, which detect() refuses as not absolute.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::vector<std::string> FolderInstall::removeOtherBuilds() const {
    const auto current = currentBuildOf(root_);
    std::vector<std::string> removed;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(buildsFolder(), error)) {
        const std::string name = entry.path().filename().string();
        // The two can differ: after an install `current` names the new build while this process
        // still runs from the old one. If the link can't be read, only the running build is
        // spared.
        if (name == build_ || name == current) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
        if (!ignored) {
            removed.push_back(name);
        }
    }
    return removed;
}

void FolderInstall::relaunch(const std::vector<std::string>& arguments) const {
    const std::string executable = relaunchExecutable().string();
    // argv only borrows the strings, so `executable` and `arguments` must stay untouched until
    // execv. The closing null pointer marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(executable.c_str(), argv.data());
    // Reached only when execv fails, because on success it does not return.
    throw FileError(errno, "execv", executable);
}

}  // namespace ruzovired
