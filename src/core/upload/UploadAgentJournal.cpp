/*
 * Turns the list of transfers into one JSON object and back, so that a restarted agent can pick up
 * what an earlier one knew. Saving writes an object with a "transfers" array, one object per
 * entry; loading expects that shape and starts empty when the file holds something else. Both
 * directions pass through a pair of helpers that must agree on the field names. Lookups then work
 * on the loaded vector itself, so changes made through them reach the file only at the next save.
 */
#include "upload/UploadAgentJournal.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "support/AtomicFile.h"
#include "support/JsonNesting.h"

namespace ruzovired {

namespace {

// Optional values are left out rather than written as null, so a missing name reads back as "no
// value".
nlohmann::json journalEntryJson(const UploadAgentJournal::Entry& entry) {
    nlohmann::json json{{"key", entry.key},
                        {"contentType", entry.contentType},
                        {"handedOverAt", entry.handedOverAt},
                        {"state", entry.running ? "running" : "done"},
                        {"bytes", entry.result.bytesSent}};
    if (entry.url) {
        json["url"] = *entry.url;
    }
    if (entry.copy) {
        json["copy"] = entry.copy->string();
    }
    if (entry.result.status) {
        json["status"] = *entry.result.status;
    }
    if (entry.result.message) {
        json["message"] = *entry.result.message;
    }
    return json;
}

std::optional<UploadAgentJournal::Entry> journalEntryFrom(const nlohmann::json& json) {
    // A missing key yields the null default, which is no string either, so one test covers both
    // cases. The object test comes first because value() throws on other types.
    if (!json.is_object() || !json.value("key", nlohmann::json()).is_string()) {
        return std::nullopt;
    }
    UploadAgentJournal::Entry entry;
    entry.key = json["key"].get<std::string>();
    entry.contentType = json.value("contentType", "");
    entry.handedOverAt = json.value("handedOverAt", 0.0);
    // Any state but "running", a missing one included, reads as ended.
    entry.running = json.value("state", "") == "running";
    entry.result.bytesSent = json.value("bytes", std::int64_t{0});
    if (json.contains("url") && json["url"].is_string()) {
        entry.url = json["url"].get<std::string>();
    }
    if (json.contains("copy") && json["copy"].is_string()) {
        entry.copy = std::filesystem::path(json["copy"].get<std::string>());
    }
    if (json.contains("status") && json["status"].is_number_integer()) {
        entry.result.status = json["status"].get<int>();
    }
    if (json.contains("message") && json["message"].is_string()) {
        entry.result.message = json["message"].get<std::string>();
    }
    return entry;
}

}  // namespace

UploadAgentJournal UploadAgentJournal::load(const std::filesystem::path& file) {
    UploadAgentJournal journal;
    std::optional<std::string> text;
    try {
        text = readFileIfExists(file);
    } catch (const std::exception&) {
        return journal;
    }
    const auto json = parseBoundedJson(text.value_or(""));
    if (!json.is_object() || !json.contains("transfers") || !json["transfers"].is_array()) {
        return journal;
    }
    for (const auto& each : json["transfers"]) {
        // An element without a usable key is dropped alone; the others keep their order.
        if (auto entry = journalEntryFrom(each)) {
            journal.entries.push_back(std::move(*entry));
        }
    }
    return journal;
}

void UploadAgentJournal::save(const std::filesystem::path& file) const {
    nlohmann::json transfers = nlohmann::json::array();
    for (const auto& entry : entries) {
        transfers.push_back(journalEntryJson(entry));
    }
    writeFileAtomically(file, nlohmann::json{{"transfers", transfers}}.dump(), 0600);
}

// The pointer goes stale once entries grows or loses elements. With duplicate keys the first entry
// is found.
UploadAgentJournal::Entry* UploadAgentJournal::find(const std::string& key) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace ruzovired
