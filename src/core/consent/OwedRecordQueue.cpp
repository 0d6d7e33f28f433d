/*
 * Keeps a map of records in one JSON file and loads it afresh for each query or change. Changes to
 * records go through update, which loads, runs the callback and saves under one hold of the form's
 * lock; reschedule and settle are callbacks to it. The queries return copies, which may be out of
 * date once the lock is released.
 */
#include "consent/OwedRecordQueue.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "consent/DiscardMarkOwedRecord.h"
#include "consent/OwedFile.h"
#include "consent/RevocationOwedRecord.h"

namespace ruzovired {
namespace {

using strictjson::ObjectReader;
using strictjson::ObjectWriter;

// Returns the state beside the records because save must hand it on to OwedFile::write.
template <class Record, class Form>
std::pair<std::map<std::string, Record>, OwedFile::State> load(const OwedFile& file, const Form& form) {
    std::map<std::string, Record> records;
    const auto state = file.read([&](const ObjectReader& root) {
        // decodeEntries passes over a missing key in silence, so the key is demanded beforehand.
        root.require("records");
        file.decodeEntries(root, "records", [&](const std::string& key, const ObjectReader& members) {
            // The record is decoded before the map is touched, so one that throws leaves no
            // half-filled entry behind.
            records.insert_or_assign(key, form.decode(members.object(key)));
        });
    });
    if (state == OwedFile::State::unreadable) {
        records.clear();
    }
    return {std::move(records), state};
}

template <class Record, class Form>
void save(const OwedFile& file, const std::map<std::string, Record>& records, OwedFile::State state,
          const Form& form) {
    nlohmann::ordered_json document;
    ObjectWriter root(document);
    root.object("records", [&](ObjectWriter& entries) {
        // The map iterates in key order, so the order of entries in the file does not depend on
        // when they were added.
        for (const auto& entry : records) {
            const Record& record = entry.second;
            entries.object(entry.first, [&](ObjectWriter& writer) { form.encode(writer, record); });
        }
    });
    file.write(document, state);
}

}  // namespace

template <class Record>
auto OwedRecordQueue<Record>::loadLocked() const -> Records {
    std::lock_guard lock(form_.lock());
    return load<Record>(OwedFile(file_, std::string(form_.category)), form_).first;
}

template <class Record>
std::vector<Record> OwedRecordQueue<Record>::all() const {
    std::vector<Record> records;
    for (auto& [key, record] : loadLocked()) {
        records.push_back(std::move(record));
    }
    // Records with equal times keep the key order of the map: "a" and "b" both written at 10:00
    // come out as "a", "b".
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.writtenAt < b.writtenAt; });
    return records;
}

template <class Record>
std::optional<Record> OwedRecordQueue<Record>::find(const std::string& externalId) const {
    auto records = loadLocked();
    auto found = records.find(externalId);
    return found == records.end() ? std::nullopt : std::optional(std::move(found->second));
}

template <class Record>
void OwedRecordQueue<Record>::update(const std::function<bool(Records&)>& change) const {
    // Held from load to save; otherwise two updates could start from the same records and the
    // later save would drop the earlier change. The mutex is not recursive, so `change` must not
    // call back into a queue of the same store type.
    std::lock_guard lock(form_.lock());
    const OwedFile file(file_, std::string(form_.category));
    auto [records, state] = load<Record>(file, form_);
    if (change(records)) {
        save(file, records, state, form_);
    }
}

template <class Record>
void OwedRecordQueue<Record>::reschedule(const std::string& externalId, std::int64_t attempts,
                                         Instant notBefore) const {
    update([&](Records& records) {
        auto found = records.find(externalId);
        if (found == records.end()) {
            // Reporting no change skips the save, so an unknown id does not rewrite the file.
            return false;
        }
        found->second.attempts = attempts;
        found->second.notBefore = notBefore;
        return true;
    });
}

template <class Record>
void OwedRecordQueue<Record>::settle(const std::string& externalId) const {
    update([&](Records& records) { return records.erase(externalId) > 0; });
}

template <class Record>
void OwedRecordQueue<Record>::deleteAll() const {
    std::lock_guard lock(form_.lock());
    OwedFile(file_, std::string(form_.category)).remove();
}

void encodeOwner(ObjectWriter& writer, const PairingIdentity& owner) {
    if (owner.userId) {
        writer.string("ownerUserId", *owner.userId);
    }
    if (owner.orgId) {
        writer.string("orgId", *owner.orgId);
    }
}

PairingIdentity decodeOwner(const ObjectReader& entry) {
    return PairingIdentity{entry.optionalString("ownerUserId"), entry.optionalString("orgId")};
}

// The member templates are defined in this source file, so a further record type needs its own
// instantiation here or its users will not link.
template class OwedRecordQueue<RevocationOwedRecord>;
template class OwedRecordQueue<DiscardMarkOwedRecord>;

}  // namespace ruzovired
