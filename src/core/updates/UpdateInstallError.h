#pragma once

#include <stdexcept>
#include <string>
#include <variant>

namespace ruzovired {

// Why a verified archive was not installed: one of its entries was refused, it could not be read or
// written out, or the build it holds is not the one the feed offered. The running build and
// `current` are left as they were. what() is the description.
class UpdateInstallError : public std::runtime_error {
  public:
    enum class EntryProblem { unnamed, absolutePath, climbsOut, hardLink, notFileFolderOrLink, linkLeadsOut };
    struct RefusedEntry {
        std::string path;
        EntryProblem problem = EntryProblem::unnamed;
        bool operator==(const RefusedEntry&) const = default;
    };
    struct Unreadable {
        std::string detail;
        bool operator==(const Unreadable&) const = default;
    };
    // The staged build lacks its Info.plist or its executable.
    struct Incomplete {
        std::string missing;
        bool operator==(const Incomplete&) const = default;
    };
    struct WrongBuild {
        std::string expected;
        std::string found;
        bool operator==(const WrongBuild&) const = default;
    };
    struct WrongBundle {
        std::string expected;
        std::string found;
        bool operator==(const WrongBundle&) const = default;
    };
    struct FileSystem {
        std::string detail;
        bool operator==(const FileSystem&) const = default;
    };
    using Case = std::variant<RefusedEntry, Unreadable, Incomplete, WrongBuild, WrongBundle, FileSystem>;

    explicit UpdateInstallError(Case which);

    const Case& which() const { return which_; }

  private:
    Case which_;
};

}  // namespace ruzovired
