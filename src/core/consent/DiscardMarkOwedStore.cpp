#include "consent/DiscardMarkOwedStore.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "consent/OwedFile.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using Instant = DiscardMarkOwedStore::Instant;
using Records = std::map<std::string, DiscardMarkOwedRecord>;
using strictjson::ObjectReader;
using strictjson::ObjectWriter;

OwedFile owedFile(const std::filesystem::path& path) {
    return OwedFile(path, "discard-mark-owed");
}

DiscardMarkOwedRecord decodeRecord(const ObjectReader& entry) {
    auto externalId = entry.string("externalId");
    const Uuid discardId = entry.uuid("discardId");
    const Instant discardedAt = entry.date("discardedAt");
    const std::int64_t attempts = entry.integer("attempts");
    const Instant notBefore = entry.date("notBefore");
    const Instant writtenAt = entry.date("writtenAt");
    const PairingIdentity owner{entry.optionalString("ownerUserId"), entry.optionalString("orgId")};
    return DiscardMarkOwedRecord(std::move(externalId), discardId, discardedAt, attempts, notBefore,
                                 writtenAt, owner);
}

void encodeRecord(ObjectWriter& writer, const DiscardMarkOwedRecord& record) {
    writer.string("externalId", record.externalId);
    writer.uuid("discardId", record.discardId);
    writer.date("discardedAt", record.discardedAt);
    writer.integer("attempts", record.attempts);
    writer.date("notBefore", record.notBefore);
    writer.date("writtenAt", record.writtenAt);
    if (record.ownerUserId) {
        writer.string("ownerUserId", *record.ownerUserId);
    }
    if (record.orgId) {
        writer.string("orgId", *record.orgId);
    }
}

std::pair<Records, OwedFile::State> load(const OwedFile& file) {
    Records records;
    const auto state = file.read([&](const ObjectReader& root) {
        root.require("records");
        file.decodeEntries(root, "records", [&](const std::string& key, const ObjectReader& members) {
            records.insert_or_assign(key, decodeRecord(members.object(key)));
        });
    });
    if (state == OwedFile::State::unreadable) {
        records.clear();
    }
    return {std::move(records), state};
}

void save(const OwedFile& file, const Records& records, OwedFile::State state) {
    nlohmann::ordered_json document;
    ObjectWriter root(document);
    root.object("records", [&](ObjectWriter& entries) {
        for (const auto& [key, record] : records) {
            entries.object(key, [&](ObjectWriter& writer) { encodeRecord(writer, record); });
        }
    });
    file.write(document, state);
}

// Runs `change` on the records under the type's lock; writes them when it reports a change.
void update(const std::filesystem::path& path, const std::function<bool(Records&)>& change) {
    std::lock_guard lock(DiscardMarkOwedStore::ioLock());
    const OwedFile file = owedFile(path);
    auto [records, state] = load(file);
    if (change(records)) {
        save(file, records, state);
    }
}

Records loadLocked(const std::filesystem::path& path) {
    std::lock_guard lock(DiscardMarkOwedStore::ioLock());
    return load(owedFile(path)).first;
}

}  // namespace

std::mutex& DiscardMarkOwedStore::ioLock() {
    static std::mutex lock;
    return lock;
}

std::vector<DiscardMarkOwedRecord> DiscardMarkOwedStore::all() const {
    std::vector<DiscardMarkOwedRecord> records;
    for (auto& [key, record] : loadLocked(fileURL_)) {
        records.push_back(std::move(record));
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.writtenAt < b.writtenAt; });
    return records;
}

std::optional<DiscardMarkOwedRecord> DiscardMarkOwedStore::record(const std::string& externalId) const {
    auto records = loadLocked(fileURL_);
    auto found = records.find(externalId);
    return found == records.end() ? std::nullopt : std::optional(std::move(found->second));
}

DiscardMarkOwedRecord DiscardMarkOwedStore::record(const std::string& externalId,
                                                   const PairingIdentity& owner, Instant at,
                                                   const Uuid& discardId) const {
    std::optional<DiscardMarkOwedRecord> stored;
    update(fileURL_, [&](Records& records) {
        auto [found, added] = records.try_emplace(externalId, externalId, discardId, at, 0, at, at, owner);
        stored = found->second;
        return added;
    });
    return *stored;
}

void DiscardMarkOwedStore::reschedule(const std::string& externalId, std::int64_t attempts,
                                      Instant notBefore) const {
    update(fileURL_, [&](Records& records) {
        auto found = records.find(externalId);
        if (found == records.end()) {
            return false;
        }
        found->second.attempts = attempts;
        found->second.notBefore = notBefore;
        return true;
    });
}

void DiscardMarkOwedStore::settle(const std::string& externalId) const {
    update(fileURL_, [&](Records& records) { return records.erase(externalId) > 0; });
}

void DiscardMarkOwedStore::deleteAll() const {
    std::lock_guard lock(ioLock());
    owedFile(fileURL_).remove();
}

}  // namespace ruzovired
