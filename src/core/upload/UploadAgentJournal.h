#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "upload/AudioTransferResult.h"

namespace ruzovired {

// The upload agent's record of its transfers, "journal.json" (0600, written atomically): what a
// restarted agent needs to report. A running transfer holds its signed URL and body copy; an ended
// one keeps only key, status, bytes and message until the application forgets it. Used by the
// agent's one thread that owns it; load never throws (an unreadable journal is empty), save throws
// FileError.
struct UploadAgentJournal {
    struct Entry {
        std::string key;
        // Only while the transfer runs.
        std::optional<std::string> url;
        std::optional<std::filesystem::path> copy;
        std::string contentType;
        // Seconds since the epoch at which the agent received the transfer.
        double handedOverAt = 0;
        bool running = true;
        AudioTransferResult result;
    };

    std::vector<Entry> entries;

    static UploadAgentJournal load(const std::filesystem::path& file);
    void save(const std::filesystem::path& file) const;

    Entry* find(const std::string& key);
};

}  // namespace ruzovired
