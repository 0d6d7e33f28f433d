#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auth/PairingIdentity.h"
#include "consent/DiscardMarkOwedRecord.h"
#include "support/Uuid.h"

namespace ruzovired {

// The durable queue of owed calendar discard marks in "discard-mark-owed.json"; the same design as
// AdhocOwedStore: the path only, a process-wide lock per operation, whole-file atomic writes.
class DiscardMarkOwedStore {
  public:
    using Instant = std::chrono::system_clock::time_point;

    explicit DiscardMarkOwedStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    static std::filesystem::path url(const std::filesystem::path& root) {
        return root / "discard-mark-owed.json";
    }

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // Oldest `writtenAt` first.
    std::vector<DiscardMarkOwedRecord> all() const;
    std::optional<DiscardMarkOwedRecord> record(const std::string& externalId) const;
    // Owes a mark unless one is owed already, and returns the stored one: a second call writes
    // nothing and returns the first record with its discard id, times and owner.
    DiscardMarkOwedRecord record(const std::string& externalId, const PairingIdentity& owner, Instant at,
                                 const Uuid& discardId) const;
    void reschedule(const std::string& externalId, std::int64_t attempts, Instant notBefore) const;
    void settle(const std::string& externalId) const;
    // Removes the file; never fails.
    void deleteAll() const;

    static std::mutex& ioLock();

  private:
    std::filesystem::path fileURL_;
};

}  // namespace ruzovired
