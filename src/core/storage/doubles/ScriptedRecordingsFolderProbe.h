#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "storage/RecordingsFolderProbe.h"

namespace ruzovired {

// A probe over a scripted file system, for tests: folders are declared with their answers, anything
// undeclared is not a directory (and local, writable, not read-only). Every call is recorded.
class ScriptedRecordingsFolderProbe {
  public:
    struct Folder {
        bool isDirectory = true;
        bool isWritable = true;
        bool isReadOnlyVolume = false;
        bool isLocalVolume = true;
    };

    void setFolder(const std::filesystem::path& path, Folder answers);
    void setBookmark(const std::vector<std::uint8_t>& bookmark,
                     std::optional<std::filesystem::path> resolvesTo);

    // A probe that answers from this script; the script must outlive it.
    RecordingsFolderProbe probe();

    // "isDirectory /path", "resolveBookmark", ... in call order.
    std::vector<std::string> calls() const;

  private:
    Folder answers(const std::string& call, const std::filesystem::path& path);

    mutable std::mutex mutex_;
    std::map<std::filesystem::path, Folder> folders_;
    std::map<std::vector<std::uint8_t>, std::optional<std::filesystem::path>> bookmarks_;
    std::vector<std::string> calls_;
};

}  // namespace ruzovired
