#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auth/PairingIdentity.h"
#include "consent/RevocationOwedRecord.h"

namespace ruzovired {

// The durable queue of owed discard revocations in "revocation-owed.json"; the same design as
// AdhocOwedStore: the path only, a process-wide lock per operation, whole-file atomic writes.
class RevocationOwedStore {
  public:
    using Instant = std::chrono::system_clock::time_point;

    explicit RevocationOwedStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    static std::filesystem::path url(const std::filesystem::path& root) {
        return root / "revocation-owed.json";
    }

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // Oldest `writtenAt` first.
    std::vector<RevocationOwedRecord> all() const;
    std::optional<RevocationOwedRecord> record(const std::string& externalId) const;
    // Owes a revocation unless one is owed already; an owed one keeps its owner.
    void record(const std::string& externalId, const PairingIdentity& owner, Instant at) const;
    void reschedule(const std::string& externalId, std::int64_t attempts, Instant notBefore) const;
    void settle(const std::string& externalId) const;
    // Removes the file; never fails.
    void deleteAll() const;

    static std::mutex& ioLock();

  private:
    std::filesystem::path fileURL_;
};

}  // namespace ruzovired
