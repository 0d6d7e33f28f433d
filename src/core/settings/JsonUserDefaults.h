#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "settings/UserDefaults.h"
#include "support/SystemLog.h"

namespace ruzovired {

// The preferences of every subsystem in one JSON document, rewritten atomically after each change.
// Booleans, integers, numbers and texts are JSON's own kinds; data is an object {"data": <base64>}.
// Members of other kinds written by someone else are kept as they are. JSON has no place for an
// infinite or not-a-number value (stored as null, so it reads back as nothing) nor for text that is
// not UTF-8 (invalid bytes become U+FFFD); the value read back is always the one the file holds.
class JsonUserDefaults final : public UserDefaults {
  public:
    // Reads the document once. A missing or unreadable file gives empty preferences; an unreadable
    // one stays on disk untouched until the next change sets it aside ("defaults.json.unreadable")
    // and writes a new one. While it cannot be set aside, nothing is written over it.
    explicit JsonUserDefaults(std::filesystem::path file);
    ~JsonUserDefaults() override;
    JsonUserDefaults(const JsonUserDefaults&) = delete;
    JsonUserDefaults& operator=(const JsonUserDefaults&) = delete;

    // "defaults.json" in the application's configuration folder; nothing when no home is known.
    static std::optional<std::filesystem::path> standardFile();

    std::optional<UserDefaultsValue> object(std::string_view key) const override;
    void setObject(std::string_view key, UserDefaultsValue value) override;
    void removeObject(std::string_view key) override;

    const std::filesystem::path& file() const { return file_; }

  private:
    struct Document;

    // Writes the newest document unless it is already on disk; a failed write is logged and tried
    // again at the next change.
    void persist();

    std::filesystem::path file_;
    SystemLog log_;

    mutable std::mutex mutex_;
    std::unique_ptr<Document> document_;
    std::uint64_t generation_ = 0;

    // Held across the file write so that an older document never lands after a newer one; guards
    // the two members below it.
    std::mutex writeMutex_;
    std::uint64_t writtenGeneration_ = 0;
    bool unreadableOnDisk_ = false;
};

}  // namespace ruzovired
