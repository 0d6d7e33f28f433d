/*
 * Runs each store operation through a queue built for that one call from the store's path, which
 * is the only state a store holds. The code here supplies the lock, the record's JSON form and the
 * contents of a first mark. A mark is recorded once, may be rescheduled, and is settled by its
 * external id.
 */
#include "consent/DiscardMarkOwedStore.h"

#include <optional>
#include <utility>

#include "consent/OwedRecordQueue.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using Instant = DiscardMarkOwedStore::Instant;
using DiscardMarkQueue = OwedRecordQueue<DiscardMarkOwedRecord>;
using strictjson::ObjectReader;
using strictjson::ObjectWriter;

// Keys and value kinds must stay in step with encodeDiscardMark, or marks already on disk no
// longer read back.
DiscardMarkOwedRecord decodeDiscardMark(const ObjectReader& entry) {
    auto externalId = entry.string("externalId");
    const Uuid discardId = entry.uuid("discardId");
    const Instant discardedAt = entry.date("discardedAt");
    const std::int64_t attempts = entry.counter("attempts");
    const Instant notBefore = entry.date("notBefore");
    const Instant writtenAt = entry.date("writtenAt");
    return DiscardMarkOwedRecord(std::move(externalId), discardId, discardedAt, attempts, notBefore,
                                 writtenAt, decodeOwner(entry));
}

void encodeDiscardMark(ObjectWriter& writer, const DiscardMarkOwedRecord& record) {
    writer.string("externalId", record.externalId);
    writer.uuid("discardId", record.discardId);
    writer.date("discardedAt", record.discardedAt);
    writer.integer("attempts", record.attempts);
    writer.date("notBefore", record.notBefore);
    writer.date("writtenAt", record.writtenAt);
    encodeOwner(writer, record.owner());
}

// ioLock is passed as a function that returns the same mutex on each call, so short-lived queues
// for different stores share one lock.
DiscardMarkQueue discardMarkQueue(const std::filesystem::path& file) {
    return DiscardMarkQueue(
        file, {"discard-mark-owed", &DiscardMarkOwedStore::ioLock, &decodeDiscardMark, &encodeDiscardMark});
}

}  // namespace

std::mutex& DiscardMarkOwedStore::ioLock() {
    static std::mutex lock;
    return lock;
}

std::vector<DiscardMarkOwedRecord> DiscardMarkOwedStore::all() const {
    return discardMarkQueue(fileURL_).all();
}

std::optional<DiscardMarkOwedRecord> DiscardMarkOwedStore::record(const std::string& externalId) const {
    return discardMarkQueue(fileURL_).find(externalId);
}

DiscardMarkOwedRecord DiscardMarkOwedStore::record(const std::string& externalId,
                                                   const PairingIdentity& owner, Instant at,
                                                   const Uuid& discardId) const {
    std::optional<DiscardMarkOwedRecord> stored;
    discardMarkQueue(fileURL_).update([&](DiscardMarkQueue::Records& records) {
        // An existing mark is left untouched. For a new one the first externalId is the map key
        // and the second the record's field; attempts starts at 0, and `at` serves as discardedAt,
        // notBefore and writtenAt, so notBefore adds no delay.
        auto [found, added] = records.try_emplace(externalId, externalId, discardId, at, 0, at, at, owner);
        stored = found->second;
        // False for a mark already owed, which tells the queue that there is nothing to write.
        return added;
    });
    // Relies on update having run the callback, which fills `stored` for new and existing marks
    // alike.
    return *stored;
}

void DiscardMarkOwedStore::reschedule(const std::string& externalId, std::int64_t attempts,
                                      Instant notBefore) const {
    discardMarkQueue(fileURL_).reschedule(externalId, attempts, notBefore);
}

void DiscardMarkOwedStore::settle(const std::string& externalId) const {
    discardMarkQueue(fileURL_).settle(externalId);
}

void DiscardMarkOwedStore::deleteAll() const {
    discardMarkQueue(fileURL_).deleteAll();
}

}  // namespace ruzovired
