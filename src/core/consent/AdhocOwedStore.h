#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "consent/AdhocMeetingType.h"
#include "consent/AdhocOwedAction.h"
#include "consent/AdhocOwedClassification.h"
#include "consent/AdhocOwedRecord.h"

namespace ruzovired {

// The durable queue of owed ad-hoc retirements and classifications in "adhoc-owed.json". A store
// holds only its file's path: every operation takes the type's process-wide lock, reads the whole
// file, writes it back whole and atomically when something changed, and releases the lock, so
// copies of a store are interchangeable and nothing is cached. Changing operations throw the
// write's error (FileError, strictjson::EncodingError); the file then keeps its previous contents.
// `at` is the caller's current time: it stamps new records and prunes synced classifications.
class AdhocOwedStore {
  public:
    using Instant = std::chrono::system_clock::time_point;

    // A synced classification older than this is forgotten at the next write.
    static constexpr std::chrono::seconds syncedClassificationTTL{2'592'000};
    // The most synced classifications kept.
    static constexpr std::size_t syncedClassificationCap = 200;

    explicit AdhocOwedStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    static std::filesystem::path url(const std::filesystem::path& root) { return root / "adhoc-owed.json"; }

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // Retirements, oldest `writtenAt` first.
    std::vector<AdhocOwedRecord> all() const;
    std::optional<AdhocOwedRecord> record(const std::string& externalId) const;
    // Owes a retirement. A cancel replaces an owed close (attempts start again); anything else
    // leaves an owed retirement as it is.
    void record(const std::string& externalId, AdhocOwedAction action, Instant at) const;
    // Only when the stored retirement has this action.
    void reschedule(const std::string& externalId, AdhocOwedAction action, std::int64_t attempts,
                    Instant notBefore, Instant at) const;
    // Removes the retirement only when it has this action.
    void settle(const std::string& externalId, AdhocOwedAction action, Instant at) const;
    // Removes the retirement whatever its action.
    void remove(const std::string& externalId, Instant at) const;

    // Owes a new classification revision and returns it: one more than the highest revision ever
    // recorded for the meeting, so revisions never go backwards, not even after pruning.
    std::int64_t recordClassification(const std::string& externalId, const std::optional<std::string>& title,
                                      AdhocMeetingType type, const std::optional<std::string>& dealId,
                                      Instant at) const;
    // Unsynced classifications, oldest `writtenAt` first, due or not.
    std::vector<AdhocOwedClassification> pendingClassifications() const;
    // The stored classification, synced or not.
    std::optional<AdhocOwedClassification> classification(const std::string& externalId) const;
    // Only when the stored classification has this revision and is not synced.
    void rescheduleClassification(const std::string& externalId, std::int64_t revision, std::int64_t attempts,
                                  Instant notBefore, Instant at) const;
    // Only when the stored classification has this revision (also when synced already).
    void markClassificationSynced(const std::string& externalId, std::int64_t revision, Instant at) const;
    // Only when the stored classification has this revision, synced or not.
    void dropClassification(const std::string& externalId, std::int64_t revision, Instant at) const;
    // After the server called `revision` stale: when the stored classification still has that
    // revision, owes it again at the next revision with its title, type, deal and `writtenAt` kept,
    // attempts 0 and `notBefore` = `at`, and returns the new revision; nothing otherwise.
    std::optional<std::int64_t> reoweClassification(const std::string& externalId, std::int64_t revision,
                                                    Instant at) const;

    // Removes the file; never fails.
    void deleteAll() const;

    // Held from the read of the file to the end of its write by every operation of every instance.
    static std::mutex& ioLock();

  private:
    std::filesystem::path fileURL_;
};

}  // namespace ruzovired
