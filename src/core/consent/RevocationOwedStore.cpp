/*
 * Stores owed revocations by giving the shared record queue a form: a log category, a lock and the
 * functions for one record. The store's operations build a new queue for the path and forward to
 * it, so no records are cached between calls. They share the lock from ioLock even when their
 * paths differ.
 */
#include "consent/RevocationOwedStore.h"

#include "consent/OwedRecordQueue.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using RevocationQueue = OwedRecordQueue<RevocationOwedRecord>;
using strictjson::ObjectReader;
using strictjson::ObjectWriter;

// A DecodingError thrown here costs only this entry: decodeEntries logs and skips it, and the read
// becomes partlyRead.
RevocationOwedRecord decodeRevocation(const ObjectReader& entry) {
    RevocationOwedRecord record;
    record.externalId = entry.string("externalId");
    record.attempts = entry.counter("attempts");
    record.notBefore = entry.date("notBefore");
    record.writtenAt = entry.date("writtenAt");
    record.ownerUserId = entry.optionalString("ownerUserId");
    record.orgId = entry.optionalString("orgId");
    return record;
}

void encodeRevocation(ObjectWriter& writer, const RevocationOwedRecord& record) {
    writer.string("externalId", record.externalId);
    writer.integer("attempts", record.attempts);
    writer.date("notBefore", record.notBefore);
    writer.date("writtenAt", record.writtenAt);
    // Writes the same two owner keys that decodeRevocation reads by name, so both places must
    // change together.
    encodeOwner(writer, record.owner());
}

RevocationQueue revocationQueue(const std::filesystem::path& file) {
    return RevocationQueue(
        file, {"revocation-owed", &RevocationOwedStore::ioLock, &decodeRevocation, &encodeRevocation});
}

}  // namespace

std::mutex& RevocationOwedStore::ioLock() {
    static std::mutex lock;
    return lock;
}

std::vector<RevocationOwedRecord> RevocationOwedStore::all() const {
    return revocationQueue(fileURL_).all();
}

std::optional<RevocationOwedRecord> RevocationOwedStore::record(const std::string& externalId) const {
    return revocationQueue(fileURL_).find(externalId);
}

void RevocationOwedStore::record(const std::string& externalId, const PairingIdentity& owner,
                                 Instant at) const {
    revocationQueue(fileURL_).update([&](RevocationQueue::Records& records) {
        // try_emplace leaves an existing record alone and then yields false, which skips the save:
        // an id owed at 10:00 and recorded again at 11:00 keeps its 10:00 times. A new record has
        // no attempts, and `at` serves as both notBefore and writtenAt.
        return records.try_emplace(externalId, externalId, 0, at, at, owner).second;
    });
}

void RevocationOwedStore::reschedule(const std::string& externalId, std::int64_t attempts,
                                     Instant notBefore) const {
    revocationQueue(fileURL_).reschedule(externalId, attempts, notBefore);
}

void RevocationOwedStore::settle(const std::string& externalId) const {
    revocationQueue(fileURL_).settle(externalId);
}

void RevocationOwedStore::deleteAll() const {
    revocationQueue(fileURL_).deleteAll();
}

}  // namespace ruzovired
