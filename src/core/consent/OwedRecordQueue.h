#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/PairingIdentity.h"
#include "support/StrictJson.h"

namespace ruzovired {

// The one design of the owed stores that keep a single list: a "records" object keyed by external
// id, read whole and written whole under the store type's process-wide lock, nothing held between
// operations. Each store type brings its own lock, log category and record form.
template <class Record>
class OwedRecordQueue {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using Records = std::map<std::string, Record>;

    // What tells one store type from another.
    struct Form {
        std::string_view category;
        std::mutex& (*lock)();
        Record (*decode)(const strictjson::ObjectReader& entry);
        void (*encode)(strictjson::ObjectWriter& writer, const Record& record);
    };

    OwedRecordQueue(std::filesystem::path file, const Form& form) : file_(std::move(file)), form_(form) {}

    // Oldest `writtenAt` first.
    std::vector<Record> all() const;
    std::optional<Record> find(const std::string& externalId) const;
    // Runs `change` on the records under the lock; writes them when it reports a change.
    void update(const std::function<bool(Records&)>& change) const;
    // Sets the attempts and the next time of an owed record; nothing when there is none.
    void reschedule(const std::string& externalId, std::int64_t attempts, Instant notBefore) const;
    void settle(const std::string& externalId) const;
    // Removes the file; never fails.
    void deleteAll() const;

  private:
    Records loadLocked() const;

    std::filesystem::path file_;
    Form form_;
};

// The owner fields both discard records end with: written only when present.
void encodeOwner(strictjson::ObjectWriter& writer, const PairingIdentity& owner);
PairingIdentity decodeOwner(const strictjson::ObjectReader& entry);

}  // namespace ruzovired
