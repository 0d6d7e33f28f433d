#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace ruzovired {

// The notices this application has shown through the desktop's notification server, by identifier:
// the server's id, the category and the user info that answers are routed with. It names the
// server (its unique bus name) that holds them, since ids mean nothing to any other server. Kept as
// one JSON file, mode 0600, rewritten whole. A plain value; not thread-safe.
struct NotificationRegistry {
    struct Entry {
        std::uint32_t serverId = 0;
        std::optional<std::string> category{};
        std::map<std::string, std::string> userInfo{};

        bool operator==(const Entry&) const = default;
    };

    std::string owner{};
    std::map<std::string, Entry> shown{};

    // The identifier shown under the server's id; nothing when none is.
    std::optional<std::string> identifierFor(std::uint32_t serverId) const;

    // An empty registry when the file is missing or unreadable; entries that do not decode are left
    // out.
    static NotificationRegistry load(const std::filesystem::path& file);
    // Creates the folder (0700) when missing; throws FileError.
    void save(const std::filesystem::path& file) const;

    bool operator==(const NotificationRegistry&) const = default;
};

}  // namespace ruzovired
