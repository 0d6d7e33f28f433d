#pragma once

#include <filesystem>
#include <optional>

#include "support/FileDescriptor.h"

namespace ruzovired {

// Decides whether this launch is the user's one running instance: the first process to take the
// lock on "instance.lock" in the private runtime folder is, and holds the lock for its life; a
// later one finds it taken. Without a private runtime folder (0700 and ours) there is no election
// and every launch runs alone. Owns the lock's descriptor (close-on-exec); not copyable.
class InstanceElection {
  public:
    enum class Role { first, later, alone };

    static constexpr const char* folderName = "ai.brenvale.ruzovired";
    static constexpr const char* lockName = "instance.lock";
    static constexpr const char* socketName = "instance.sock";

    // Elects under the runtime home (normally $XDG_RUNTIME_DIR; nothing: none usable). Creates the
    // folder with mode 0700 when missing; logs once when it is missing or not private.
    static InstanceElection elect(const std::optional<std::filesystem::path>& runtimeHome);
    // The same under this user's $XDG_RUNTIME_DIR, else under the private fallback folder.
    static InstanceElection electFromEnvironment();

    Role role() const { return role_; }
    // The socket the first instance listens on; nothing when alone.
    const std::optional<std::filesystem::path>& socketPath() const { return socketPath_; }

  private:
    InstanceElection(Role role, std::optional<std::filesystem::path> socketPath, FileDescriptor lock);

    Role role_;
    std::optional<std::filesystem::path> socketPath_;
    FileDescriptor lock_;
};

}  // namespace ruzovired
