#include "consent/ConsentStore.h"

#include <map>

#include <nlohmann/json.hpp>

#include "consent/JsonStringText.h"
#include "consent/OwedFile.h"
#include "storage/RecordingStore.h"
#include "support/StrictJson.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

using strictjson::ObjectReader;

// One answer, with its text in the file once it has been written.
struct Entry {
    ConsentDecision decision;
    std::string text;
};

using Entries = std::map<std::string, Entry>;

struct LoadedDecisions {
    Entries entries;
    OwedFile::State state = OwedFile::State::absent;
};

// The bytes this process last wrote, and the answers a read of them gives. A read that finds
// exactly these bytes again takes the answers from here, and a write reuses the text of those it
// did not change, rather than decoding and encoding a few hundred answers anew on every save; any
// other content is decoded. Used only under the lock.
struct LastWritten {
    std::string bytes;
    Entries entries;
};

std::optional<LastWritten>& lastWritten() {
    static std::optional<LastWritten> written;
    return written;
}

const SystemLog& consentStoreLog() {
    static const SystemLog log("consent");
    return log;
}

OwedFile consentFile(const std::filesystem::path& file) {
    return OwedFile(file, "consent", UnreadableFileLog{.namesFile = true, .readFailures = true});
}

// A null entry is no object either: it is skipped like any other that does not decode.
ObjectReader entryReader(const ObjectReader& members, const std::string& name) {
    static const nlohmann::json kNull;
    const nlohmann::json* value = members.find(name);
    return ObjectReader(value != nullptr ? *value : kNull, members.pathOf(name));
}

Entries decode(const OwedFile& file, const std::string& bytes) {
    Entries entries;
    const nlohmann::json document = strictjson::parse(bytes);
    const ObjectReader root(document);
    root.require("decisions");
    file.decodeEntries(root, "decisions", [&](const std::string& name, const ObjectReader& members) {
        try {
            auto decision = ConsentDecision::decode(entryReader(members, name));
            // Filed under another meeting's key, it would answer for a meeting it was never made for.
            if (decision.meetingExternalId != name) {
                members.fail(name, "filed under another meeting (\"" + decision.meetingExternalId + "\")");
            }
            entries.insert_or_assign(name, Entry{std::move(decision), {}});
        } catch (const strictjson::DecodingError& error) {
            consentStoreLog().error("consent: skipping the decision \"" + name + "\" \u2014 " + error.what());
        }
    });
    return entries;
}

// A load for a write takes what was last written: the write replaces it anyway.
LoadedDecisions load(const OwedFile& file, bool forWrite) {
    LoadedDecisions loaded;
    loaded.state = file.readBytes([&](const std::string& bytes) {
        auto& written = lastWritten();
        if (!written || written->bytes != bytes) {
            loaded.entries = decode(file, bytes);
        } else if (forWrite) {
            loaded.entries = std::move(written->entries);
            written.reset();
        } else {
            loaded.entries = written->entries;
        }
    });
    return loaded;
}

// The members are joined as text: an ordered JSON object searches its keys on every insert, which
// a few hundred answers would make quadratic. Fills in the text of every entry.
std::string encode(Entries& entries) {
    std::string bytes = R"({"decisions":{)";
    const char* separator = "";
    for (auto& [name, entry] : entries) {
        if (entry.text.empty()) {
            entry.text = entry.decision.encoded();
        }
        bytes += separator;
        appendJsonString(bytes, name);
        bytes += ':';
        bytes += entry.text;
        separator = ",";
    }
    bytes += "}}";
    return bytes;
}

// The decision as a read of the file gives it back (dates to the whole second, text as written), or
// nothing when it might not come back under the same name or at all.
std::optional<ConsentDecision> readBack(const std::string& name, const Entry& entry) {
    std::string key;
    appendJsonString(key, name);
    if (key != '"' + name + '"') {
        return std::nullopt;
    }
    try {
        const nlohmann::json document = strictjson::parse(entry.text);
        return ConsentDecision::decode(ObjectReader(document));
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

// `changed` names the one answer that is not as it was read, or nothing when one was removed.
void write(const OwedFile& file, LoadedDecisions loaded, const std::optional<std::string>& changed) {
    lastWritten().reset();
    std::string bytes = encode(loaded.entries);
    file.writeEncoded(bytes, loaded.state);
    if (changed) {
        Entry& entry = loaded.entries.at(*changed);
        auto asRead = readBack(*changed, entry);
        if (!asRead) {
            return;
        }
        // Its text stays: encoding what was read back gives the same text again.
        entry.decision = std::move(*asRead);
    }
    lastWritten() = LastWritten{std::move(bytes), std::move(loaded.entries)};
}

}  // namespace

std::filesystem::path ConsentStore::defaultURL() {
    return url(RecordingStore::defaultRoot());
}

std::mutex& ConsentStore::ioLock() {
    static std::mutex lock;
    return lock;
}

std::optional<ConsentDecision> ConsentStore::decision(const std::string& meetingExternalId) const {
    std::lock_guard guard(ioLock());
    LoadedDecisions loaded = load(consentFile(fileURL_), false);
    auto found = loaded.entries.find(meetingExternalId);
    if (found == loaded.entries.end()) {
        return std::nullopt;
    }
    return std::move(found->second.decision);
}

void ConsentStore::save(const ConsentDecision& decision) {
    std::lock_guard guard(ioLock());
    const OwedFile file = consentFile(fileURL_);
    LoadedDecisions loaded = load(file, true);
    loaded.entries.insert_or_assign(decision.meetingExternalId, Entry{decision, {}});
    write(file, std::move(loaded), decision.meetingExternalId);
}

void ConsentStore::forget(const std::string& meetingExternalId) {
    std::lock_guard guard(ioLock());
    const OwedFile file = consentFile(fileURL_);
    LoadedDecisions loaded = load(file, true);
    if (loaded.entries.erase(meetingExternalId) == 0) {
        return;
    }
    write(file, std::move(loaded), std::nullopt);
}

void ConsentStore::deleteAll() {
    std::lock_guard guard(ioLock());
    consentFile(fileURL_).remove();
}

}  // namespace ruzovired
