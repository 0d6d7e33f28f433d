/*
 * Keeps the owed retirements and classifications of ad-hoc meetings in one JSON file, at most one
 * of each per meeting. Nothing is cached: a read loads the whole file under one lock, and a change
 * loads it, edits the contents and writes them back before the lock is released. An edit that
 * reports no change leaves the file as it was. Since sends happen outside the lock, their results
 * come back with the action or revision that was sent, and are ignored when the stored entry has
 * moved on. Revision floors are kept apart from the classifications, so that numbering can go on
 * after an entry is gone.
 */
#include "consent/AdhocOwedStore.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "consent/OwedFile.h"
#include "support/Counter.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using Instant = AdhocOwedStore::Instant;
using strictjson::ObjectReader;
using strictjson::ObjectWriter;

constexpr std::string_view kCategory = "adhoc-owed";

// Everything "adhoc-owed.json" holds. `lastRevisions` remembers the highest revision ever recorded
// per meeting, beyond pruning, so that a meeting's revisions never go backwards.
struct Contents {
    // The three maps are keyed by the meeting's external id, which the first two also repeat
    // inside the entry. One key per meeting is what makes a new retirement or classification
    // replace the old one instead of queueing behind it.
    std::map<std::string, AdhocOwedRecord> records;
    std::map<std::string, AdhocOwedClassification> classifications;
    std::map<std::string, std::int64_t> lastRevisions;
};

// What the file held together with how reading it went. The state travels along because
// `OwedFile::write` asks for it when the contents go back.
struct LoadedAdhoc {
    Contents contents;
    OwedFile::State state;
};

// The member names and their kinds have to match `encodeAdhocRecord`, or records written by one
// would not be readable by the other.
AdhocOwedRecord decodeAdhocRecord(const ObjectReader& entry) {
    AdhocOwedRecord record;
    record.externalId = entry.string("externalId");
    record.action = entry.enumeration<AdhocOwedAction>("action");
    record.attempts = entry.counter("attempts");
    record.notBefore = entry.date("notBefore");
    record.writtenAt = entry.date("writtenAt");
    return record;
}

// `title` and `dealId` are read as optional because `encodeClassification` leaves them out when
// they are unset. The other members are written for every classification.
AdhocOwedClassification decodeClassification(const ObjectReader& entry) {
    AdhocOwedClassification classification;
    classification.externalId = entry.string("externalId");
    classification.revision = entry.counter("revision");
    classification.title = entry.optionalString("title");
    classification.type = entry.enumeration<AdhocMeetingType>("type");
    classification.dealId = entry.optionalString("dealId");
    classification.attempts = entry.counter("attempts");
    classification.notBefore = entry.date("notBefore");
    classification.writtenAt = entry.date("writtenAt");
    classification.synced = entry.boolean("synced");
    return classification;
}

// Decodes the three sections into fresh contents. Callers hold `ioLock()` around this call, since
// the function takes no lock itself.
LoadedAdhoc load(const OwedFile& file) {
    Contents contents;
    const auto state = file.read([&](const ObjectReader& root) {
        file.decodeEntries(root, "records", [&](const std::string& key, const ObjectReader& members) {
            contents.records.insert_or_assign(key, decodeAdhocRecord(members.object(key)));
        });
        file.decodeEntries(root, "classifications", [&](const std::string& key, const ObjectReader& members) {
            contents.classifications.insert_or_assign(key, decodeClassification(members.object(key)));
        });
        file.decodeEntries(root, "lastRevisions", [&](const std::string& key, const ObjectReader& members) {
            // A floor is a bare number under the meeting's key, not an object like the entries of
            // the other two sections.
            contents.lastRevisions.insert_or_assign(key, members.counter(key));
        });
    });
    // The callback fills `contents` as it goes, so a file that turns out unreadable may leave some
    // entries behind. They are thrown away, so callers get either a readable file's contents or
    // none. The state still tells the writer what happened.
    if (state == OwedFile::State::unreadable) {
        contents = {};
    }
    return {std::move(contents), state};
}

void encodeAdhocRecord(ObjectWriter& writer, const AdhocOwedRecord& record) {
    writer.string("externalId", record.externalId);
    writer.enumeration("action", record.action);
    writer.integer("attempts", record.attempts);
    writer.date("notBefore", record.notBefore);
    writer.date("writtenAt", record.writtenAt);
}

void encodeClassification(ObjectWriter& writer, const AdhocOwedClassification& classification) {
    writer.string("externalId", classification.externalId);
    writer.integer("revision", classification.revision);
    // An unset title produces no member at all, so it stays distinct from an empty title, which is
    // written as an empty string. The same holds for `dealId` below.
    if (classification.title) {
        writer.string("title", *classification.title);
    }
    writer.enumeration("type", classification.type);
    if (classification.dealId) {
        writer.string("dealId", *classification.dealId);
    }
    writer.integer("attempts", classification.attempts);
    writer.date("notBefore", classification.notBefore);
    writer.date("writtenAt", classification.writtenAt);
    writer.boolean("synced", classification.synced);
}

// The maps are walked in key order and `ordered_json` keeps members in the order they were added,
// so the layout depends on the contents and not on the order in which records were owed.
nlohmann::ordered_json encode(const Contents& contents) {
    nlohmann::ordered_json document;
    ObjectWriter root(document);
    root.object("records", [&](ObjectWriter& records) {
        for (const auto& entry : contents.records) {
            const AdhocOwedRecord& record = entry.second;
            records.object(entry.first, [&](ObjectWriter& writer) { encodeAdhocRecord(writer, record); });
        }
    });
    root.object("classifications", [&](ObjectWriter& classifications) {
        for (const auto& entry : contents.classifications) {
            const AdhocOwedClassification& classification = entry.second;
            classifications.object(
                entry.first, [&](ObjectWriter& writer) { encodeClassification(writer, classification); });
        }
    });
    // Without a floor the member is left out instead of being written as an empty object, for
    // instance when only retirements have ever been owed.
    if (!contents.lastRevisions.empty()) {
        root.object("lastRevisions", [&](ObjectWriter& revisions) {
            for (const auto& [key, revision] : contents.lastRevisions) {
                revisions.integer(key, revision);
            }
        });
    }
    return document;
}

// Forgets synced classifications older than the TTL, then all but the most recent ones up to the
// cap. Owed classifications and retirements are never pruned.
void prune(Contents& contents, Instant now) {
    using Entry = std::pair<const std::string*, const AdhocOwedClassification*>;
    // The entries point into the map to spare copying. That holds because the map is not changed
    // until the last loop, by which time only the copied keys in `doomed` are used.
    std::vector<Entry> synced;
    for (const auto& [key, classification] : contents.classifications) {
        if (classification.synced) {
            synced.emplace_back(&key, &classification);
        }
    }
    // Oldest first, so that the cap below cuts from the front. Entries written at the same instant
    // stay in key order, which makes the choice among them repeatable.
    std::stable_sort(synced.begin(), synced.end(), [](const Entry& a, const Entry& b) {
        return a.second->writtenAt < b.second->writtenAt;
    });
    std::vector<std::string> doomed;
    std::vector<Entry> kept;
    for (const auto& entry : synced) {
        // The comparison is strict: an entry exactly as old as the TTL stays. One dated after
        // `now` has a negative age and stays too.
        if (now - entry.second->writtenAt > AdhocOwedStore::syncedClassificationTTL) {
            doomed.push_back(*entry.first);
        } else {
            kept.push_back(entry);
        }
    }
    const auto cap = AdhocOwedStore::syncedClassificationCap;
    // The size test comes first because the sizes are unsigned, and `kept.size() - cap` would wrap
    // round to a huge number when there are fewer entries than the cap. With 5 kept and a cap of
    // 3, `i` takes 0 and 1, and the two oldest go.
    for (std::size_t i = 0; kept.size() > cap && i < kept.size() - cap; ++i) {
        doomed.push_back(*kept[i].first);
    }
    for (const auto& key : doomed) {
        contents.classifications.erase(key);
    }
}

// Every stored revision becomes a floor that outlives its entry (files written before the floors
// existed included).
void rememberRevisions(Contents& contents) {
    for (const auto& [key, classification] : contents.classifications) {
        // `operator[]` starts an unknown meeting at 0, so the maximum takes over the stored
        // revision. A floor that is already higher stays, since floors must not sink.
        auto& last = contents.lastRevisions[key];
        last = std::max(last, classification.revision);
    }
}

OwedFile owedFile(const std::filesystem::path& path) {
    return OwedFile(path, std::string(kCategory));
}

// Reads the contents under the type's lock.
template <class Result>
Result inspect(const std::filesystem::path& path, const std::function<Result(const Contents&)>& answer) {
    // The answer runs while the lock is held, so it must not call the store again: the mutex is
    // not recursive. It must also return copies, because the loaded contents are a temporary that
    // is gone when this function returns.
    std::lock_guard lock(AdhocOwedStore::ioLock());
    return answer(load(owedFile(path)).contents);
}

// Runs `change` on the contents under the type's lock and writes them, pruned against `at`, when
// it reports a change.
void update(const std::filesystem::path& path, Instant at, const std::function<bool(Contents&)>& change) {
    // Loading, changing and writing share one hold of the lock. If it were released in between,
    // two threads could start from the same contents and the later write would wipe out the
    // earlier change. As with `inspect`, the callback must not call back into the store.
    std::lock_guard lock(AdhocOwedStore::ioLock());
    const OwedFile file = owedFile(path);
    auto [contents, state] = load(file);
    // Without a change the file is not written, so pruning and new floors also wait for the next
    // real change.
    if (!change(contents)) {
        return;
    }
    // The floors are taken before pruning. The other way round, a synced classification at
    // revision 7 with no floor yet could be pruned and forgotten, and the meeting's numbering
    // would begin again below 7.
    rememberRevisions(contents);
    prune(contents, at);
    file.write(encode(contents), state);
}

// Puts the oldest entry first. Ties keep the order they came in, which is key order for the
// callers here.
template <class Value>
std::vector<Value> byWrittenAt(std::vector<Value> values) {
    std::stable_sort(values.begin(), values.end(),
                     [](const Value& a, const Value& b) { return a.writtenAt < b.writtenAt; });
    return values;
}

// The highest revision the meeting ever had, stored or remembered.
std::int64_t lastRevision(const Contents& contents, const std::string& externalId) {
    // 0 stands for a meeting without any known revision. Otherwise the higher number wins: a
    // classification stored at 3 with a floor of 5 gives 5, and a pruned one is answered by its
    // floor alone.
    std::int64_t last = 0;
    if (auto found = contents.classifications.find(externalId); found != contents.classifications.end()) {
        last = found->second.revision;
    }
    if (auto found = contents.lastRevisions.find(externalId); found != contents.lastRevisions.end()) {
        last = std::max(last, found->second);
    }
    return last;
}

}  // namespace

// One mutex serves all instances, whatever their path, so two stores opened on the same file still
// take turns. It is created on first use, which is thread-safe for a local static.
std::mutex& AdhocOwedStore::ioLock() {
    static std::mutex lock;
    return lock;
}

// Records come back whether due or not. Checking `notBefore` is left to the caller.
std::vector<AdhocOwedRecord> AdhocOwedStore::all() const {
    return inspect<std::vector<AdhocOwedRecord>>(fileURL_, [](const Contents& contents) {
        std::vector<AdhocOwedRecord> records;
        for (const auto& [key, record] : contents.records) {
            records.push_back(record);
        }
        return byWrittenAt(std::move(records));
    });
}

std::optional<AdhocOwedRecord> AdhocOwedStore::record(const std::string& externalId) const {
    return inspect<std::optional<AdhocOwedRecord>>(
        fileURL_, [&](const Contents& contents) -> std::optional<AdhocOwedRecord> {
            auto found = contents.records.find(externalId);
            return found == contents.records.end() ? std::nullopt : std::optional(found->second);
        });
}

void AdhocOwedStore::record(const std::string& externalId, AdhocOwedAction action, Instant at) const {
    update(fileURL_, at, [&](Contents& contents) {
        auto found = contents.records.find(externalId);
        // Only a cancel arriving over a stored close replaces it. A close over a cancel is
        // ignored, and so is a repeat of the same action, which would otherwise reset the attempts
        // and the wait of a record that is already backing off.
        const bool cancelOverridesClose = found != contents.records.end() &&
                                          found->second.action == AdhocOwedAction::close &&
                                          action == AdhocOwedAction::cancel;
        if (found != contents.records.end() && !cancelOverridesClose) {
            return false;
        }
        // The new record has no failed attempts and is due at once. Its age also starts at `at`,
        // even when it takes the place of an older close.
        contents.records.insert_or_assign(externalId, AdhocOwedRecord{externalId, action, 0, at, at});
        return true;
    });
}

void AdhocOwedStore::reschedule(const std::string& externalId, AdhocOwedAction action, std::int64_t attempts,
                                Instant notBefore, Instant at) const {
    update(fileURL_, at, [&](Contents& contents) {
        auto found = contents.records.find(externalId);
        // The action must still be the one that was sent. If a cancel replaced the close during
        // its send, the close's failure must not put off the cancel.
        if (found == contents.records.end() || found->second.action != action) {
            return false;
        }
        found->second.attempts = attempts;
        // `writtenAt` is left alone on purpose: rescheduling neither extends the record's age
        // limit nor changes its place in the queue.
        found->second.notBefore = notBefore;
        return true;
    });
}

void AdhocOwedStore::settle(const std::string& externalId, AdhocOwedAction action, Instant at) const {
    update(fileURL_, at, [&](Contents& contents) {
        auto found = contents.records.find(externalId);
        // The same guard matters more when removing. Suppose a close is being sent, the meeting is
        // cancelled, and the close then succeeds: the stored action is now cancel, so nothing is
        // erased and the cancel is still sent.
        if (found == contents.records.end() || found->second.action != action) {
            return false;
        }
        contents.records.erase(found);
        return true;
    });
}

// Removes the retirement whatever its action, unlike `settle`. The meeting's classification and
// floor stay, and a meeting with no record causes no write.
void AdhocOwedStore::remove(const std::string& externalId, Instant at) const {
    update(fileURL_, at, [&](Contents& contents) { return contents.records.erase(externalId) > 0; });
}

std::int64_t AdhocOwedStore::recordClassification(const std::string& externalId,
                                                  const std::optional<std::string>& title,
                                                  AdhocMeetingType type,
                                                  const std::optional<std::string>& dealId,
                                                  Instant at) const {
    std::int64_t revision = 0;
    update(fileURL_, at, [&](Contents& contents) {
        // The number is chosen inside the update, under the lock, so two recordings at the same
        // time cannot both get the same one. It is captured by reference to be returned once the
        // update is done.
        revision = incremented(lastRevision(contents, externalId));
        AdhocOwedClassification classification;
        classification.externalId = externalId;
        classification.revision = revision;
        classification.title = title;
        classification.type = type;
        classification.dealId = dealId;
        classification.notBefore = at;
        classification.writtenAt = at;
        // An earlier classification is replaced even if it was never sent, so only the latest
        // choice is owed. A send of the old revision that is still under way no longer matches
        // when its result arrives.
        contents.classifications.insert_or_assign(externalId, std::move(classification));
        contents.lastRevisions.insert_or_assign(externalId, revision);
        return true;
    });
    return revision;
}

// Gives the classifications the server has not yet taken, oldest first and regardless of
// `notBefore`. Synced ones remain in the file but are left out here.
std::vector<AdhocOwedClassification> AdhocOwedStore::pendingClassifications() const {
    return inspect<std::vector<AdhocOwedClassification>>(fileURL_, [](const Contents& contents) {
        std::vector<AdhocOwedClassification> pending;
        for (const auto& [key, classification] : contents.classifications) {
            if (!classification.synced) {
                pending.push_back(classification);
            }
        }
        return byWrittenAt(std::move(pending));
    });
}

std::optional<AdhocOwedClassification> AdhocOwedStore::classification(const std::string& externalId) const {
    return inspect<std::optional<AdhocOwedClassification>>(
        fileURL_, [&](const Contents& contents) -> std::optional<AdhocOwedClassification> {
            auto found = contents.classifications.find(externalId);
            return found == contents.classifications.end() ? std::nullopt : std::optional(found->second);
        });
}

void AdhocOwedStore::rescheduleClassification(const std::string& externalId, std::int64_t revision,
                                              std::int64_t attempts, Instant notBefore, Instant at) const {
    update(fileURL_, at, [&](Contents& contents) {
        auto found = contents.classifications.find(externalId);
        // Only the revision that was sent may be put off. If revision 4 fails after the user has
        // recorded revision 5, the call changes nothing and 5 keeps its own schedule. A
        // classification already synced has nothing left to retry.
        if (found == contents.classifications.end() || found->second.revision != revision ||
            found->second.synced) {
            return false;
        }
        found->second.attempts = attempts;
        found->second.notBefore = notBefore;
        return true;
    });
}

void AdhocOwedStore::markClassificationSynced(const std::string& externalId, std::int64_t revision,
                                              Instant at) const {
    update(fileURL_, at, [&](Contents& contents) {
        auto found = contents.classifications.find(externalId);
        if (found == contents.classifications.end() || found->second.revision != revision) {
            return false;
        }
        // The entry is flagged and not erased, so `classification()` can still return it until it
        // is pruned. Its age counts from `writtenAt`, not from this moment, so one that is already
        // past the TTL goes in this very write.
        found->second.synced = true;
        return true;
    });
}

void AdhocOwedStore::dropClassification(const std::string& externalId, std::int64_t revision,
                                        Instant at) const {
    update(fileURL_, at, [&](Contents& contents) {
        auto found = contents.classifications.find(externalId);
        // A newer revision must survive the refusal of an older one, so a mismatch leaves the
        // entry in place. A match is erased whether synced or not.
        if (found == contents.classifications.end() || found->second.revision != revision) {
            return false;
        }
        contents.classifications.erase(found);
        return true;
    });
}

std::optional<std::int64_t> AdhocOwedStore::reoweClassification(const std::string& externalId,
                                                                std::int64_t revision, Instant at) const {
    // Stays empty when the classification is gone or has moved to another revision, which tells
    // the caller that nothing was owed again.
    std::optional<std::int64_t> reowed;
    update(fileURL_, at, [&](Contents& contents) {
        auto found = contents.classifications.find(externalId);
        if (found == contents.classifications.end() || found->second.revision != revision) {
            return false;
        }
        // Counts on from the highest revision known here, because the server's own number is not
        // passed in. If that is still too low, the next stale answer moves it up once more.
        reowed = incremented(lastRevision(contents, externalId));
        found->second.revision = *reowed;
        // The new revision starts with a clean ladder and is due at `at`. The title, type and deal
        // stay as they were, and so does `writtenAt`, so owing it again does not make the
        // classification any younger.
        found->second.attempts = 0;
        found->second.notBefore = at;
        found->second.synced = false;
        contents.lastRevisions.insert_or_assign(externalId, *reowed);
        return true;
    });
    return reowed;
}

// Removes the whole file, floors included, so revisions start over for every meeting. It takes the
// lock itself because it does not go through `update`, and so cannot fall between another thread's
// load and write.
void AdhocOwedStore::deleteAll() const {
    std::lock_guard lock(ioLock());
    owedFile(fileURL_).remove();
}

}  // namespace ruzovired
