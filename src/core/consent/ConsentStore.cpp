#include "consent/ConsentStore.h"

#include <map>
#include <system_error>

#include <nlohmann/json.hpp>

#include "storage/BackupExclusion.h"
#include "storage/RecordingStore.h"
#include "support/AtomicFile.h"
#include "support/FileError.h"
#include "support/SetAside.h"
#include "support/StrictJson.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

using Decisions = std::map<std::string, ConsentDecision>;

// What a read found, and so whether a write must first move the old file out of the way.
enum class FileState { absent, read, unreadable };

struct Loaded {
    Decisions decisions;
    FileState state = FileState::absent;
};

const SystemLog& consentLog() {
    static const SystemLog log("consent");
    return log;
}

void logUnreadable(const std::filesystem::path& file, std::string_view description) {
    consentLog().error("consent: unreadable file " + file.filename().string() +
                       ", treating as empty \u2014 " + std::string(description));
}

Decisions decodeDecisions(const nlohmann::json& document) {
    const strictjson::ObjectReader root(document);
    const nlohmann::json& entries = root.require("decisions");
    if (!entries.is_object()) {
        root.fail("decisions", "expected an object");
    }
    Decisions decisions;
    for (const auto& [name, value] : entries.items()) {
        try {
            decisions.insert_or_assign(name, ConsentDecision::decode(strictjson::ObjectReader(
                                                 value, root.pathOf("decisions") + "." + name)));
        } catch (const strictjson::DecodingError& error) {
            consentLog().error("consent: skipping the decision \"" + name + "\" \u2014 " + error.what());
        }
    }
    return decisions;
}

Loaded load(const std::filesystem::path& file) {
    std::optional<std::string> bytes;
    try {
        bytes = readFileIfExists(file);
    } catch (const FileError& error) {
        logUnreadable(file, error.what());
        return {{}, FileState::unreadable};
    }
    if (!bytes) {
        return {{}, FileState::absent};
    }
    try {
        return {decodeDecisions(strictjson::parse(*bytes)), FileState::read};
    } catch (const strictjson::DecodingError& error) {
        logUnreadable(file, error.what());
        return {{}, FileState::unreadable};
    }
}

// The members are joined as text: an ordered JSON object searches its keys on every insert, which
// a few hundred answers would make quadratic.
std::string encode(const Decisions& decisions) {
    std::string bytes = R"({"decisions":{)";
    const char* separator = "";
    for (const auto& [name, decision] : decisions) {
        nlohmann::ordered_json entry;
        strictjson::ObjectWriter writer(entry);
        decision.encode(writer);
        bytes += separator;
        bytes += strictjson::serialize(nlohmann::ordered_json(name));
        bytes += ':';
        bytes += strictjson::serialize(entry);
        separator = ",";
    }
    bytes += "}}";
    return bytes;
}

bool somethingAt(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// Nothing depends on the mark: the answers are kept all the same.
void excludeFromBackup(const std::filesystem::path& file) {
    try {
        BackupExclusion::exclude(file);
    } catch (const FileError&) {
    }
}

void write(const std::filesystem::path& file, const Decisions& decisions, FileState readState) {
    const std::string bytes = encode(decisions);
    if (file.has_parent_path()) {
        createPrivateDirectories(file.parent_path());
    }
    // What stands there may still be recovered by hand; the new file must not destroy it.
    if (readState == FileState::unreadable && somethingAt(file)) {
        setAsideUnreadable(file);
    }
    writeFileAtomically(file, bytes, 0600);
    excludeFromBackup(file);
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
    Loaded loaded = load(fileURL_);
    auto found = loaded.decisions.find(meetingExternalId);
    if (found == loaded.decisions.end()) {
        return std::nullopt;
    }
    return std::move(found->second);
}

void ConsentStore::save(const ConsentDecision& decision) {
    std::lock_guard guard(ioLock());
    Loaded loaded = load(fileURL_);
    loaded.decisions.insert_or_assign(decision.meetingExternalId, decision);
    write(fileURL_, loaded.decisions, loaded.state);
}

void ConsentStore::forget(const std::string& meetingExternalId) {
    std::lock_guard guard(ioLock());
    Loaded loaded = load(fileURL_);
    if (loaded.decisions.erase(meetingExternalId) == 0) {
        return;
    }
    write(fileURL_, loaded.decisions, loaded.state);
}

void ConsentStore::deleteAll() {
    std::lock_guard guard(ioLock());
    std::error_code ignored;
    std::filesystem::remove(fileURL_, ignored);
}

}  // namespace ruzovired
