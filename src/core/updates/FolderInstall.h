#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ruzovired {

// An installation that can replace itself: the running executable is
// <root>/builds/<build>/bin/OrvikRuzovired, <root>/current is a symlink to "builds/<build>", and
// <root> and <root>/builds are folders owned by this user and writable by it. A system package,
// anything under /usr, a build tree or a folder the user can't write is not one. A value; the
// folder operations block and may run on any thread, one at a time per installation.
class FolderInstall {
  public:
    struct NotReplaceable {
        std::string reason;
    };
    using Detection = std::variant<FolderInstall, NotReplaceable>;

    static constexpr const char* executableName = "OrvikRuzovired";

    // What the executable at that absolute path (/proc/self/exe for this process) belongs to.
    static Detection detect(const std::filesystem::path& executable);
    // The running executable, as /proc/self/exe names it.
    static std::filesystem::path runningExecutable();

    const std::filesystem::path& root() const { return root_; }
    const std::string& build() const { return build_; }
    std::filesystem::path buildsFolder() const { return root_ / "builds"; }
    std::filesystem::path currentLink() const { return root_ / "current"; }
    // What the application executes after an install: through `current`, so the new build.
    std::filesystem::path relaunchExecutable() const { return currentLink() / "bin" / executableName; }

    // Removes every entry of builds/ except the running build and the one `current` names (left-over
    // staging folders included); returns the names removed. Best effort: what can't go stays.
    std::vector<std::string> removeOtherBuilds() const;

    // Replaces the process with relaunchExecutable(), passing the arguments after argv[0]; returns
    // only on failure, with FileError. Descriptors not marked close-on-exec stay open in the new build.
    void relaunch(const std::vector<std::string>& arguments) const;

  private:
    FolderInstall(std::filesystem::path root, std::string build)
        : root_(std::move(root)), build_(std::move(build)) {}

    std::filesystem::path root_;
    std::string build_;
};

// The build `current` names ("builds/<build>"), read without following it; nothing when it is not
// such a link.
std::optional<std::string> currentBuildOf(const std::filesystem::path& root);

}  // namespace ruzovired
