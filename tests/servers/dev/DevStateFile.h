#pragma once

#include <filesystem>
#include <optional>

#include "servers/dev/DevServerState.h"

namespace ruzovired::testing {

// The file "state.json" in a folder, where the development server keeps its DevServerState across
// restarts. The constructor makes the folder (mode 0700) when it is missing and throws FileError
// when it cannot. load() gives nothing for a missing file and, saying so on the server's log, for
// one it cannot read or understand: the server then starts afresh rather than not at all. save()
// replaces the file atomically (a temporary in the same folder, flushed, renamed over it), so a
// server killed at any moment leaves the old state or the new one; a failure is said on the log
// and leaves the old file. A value; its calls are as thread-safe as the file system is, and a
// caller that saves from several threads orders the saves itself.
class DevStateFile {
  public:
    explicit DevStateFile(std::filesystem::path folder);

    const std::filesystem::path& path() const { return file_; }

    std::optional<DevServerState> load() const;
    void save(const DevServerState& state) const;

  private:
    std::filesystem::path file_;
};

}  // namespace ruzovired::testing
