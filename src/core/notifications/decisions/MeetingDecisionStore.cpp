/*
 * Keeps the user's meeting answers in one JSON object keyed by meeting id. A query takes the
 * process-wide lock, loads the file into a map and filters it by age after letting the lock go.
 * `record` and `forget` hold the same lock across load, edit and rewrite, so changes within this
 * process cannot lose one another. Loading turns failures into an empty map and a flag, and that
 * flag tells the writer to move the old file aside before replacing it.
 */
#include "notifications/decisions/MeetingDecisionStore.h"

#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "notifications/decisions/MeetingDecisionRecord.h"
#include "storage/BackupExclusion.h"
#include "support/AtomicFile.h"
#include "support/FileError.h"
#include "support/JsonNesting.h"
#include "support/SetAside.h"
#include "support/StrictJson.h"
#include "support/SystemLog.h"
#include "support/Uuid.h"
#include "support/XdgPaths.h"

namespace ruzovired {

namespace {

using DecisionMap = std::map<std::string, MeetingDecisionRecord>;

// What a read of the file found: the answers that decoded, and whether the file itself was there
// but could not be taken as a whole (then a write must move it aside first).
struct LoadedDecisions {
    DecisionMap map{};
    bool unreadable = false;
};

// One lock for all store values, whatever path they hold. It is not recursive, so the load and
// write helpers must not take it themselves.
std::mutex& decisionsIoLock() {
    static std::mutex lock;
    return lock;
}

const SystemLog& decisionsLog() {
    static const SystemLog log("notifications");
    return log;
}

// Catches the decoding error here so that one bad entry costs only itself and not the whole load.
std::optional<MeetingDecisionRecord> decodeDecisionRecord(const nlohmann::json& value) {
    try {
        const strictjson::ObjectReader reader(value);
        return MeetingDecisionRecord{.decision = reader.enumeration<MeetingDecision>("decision"),
                                     .at = reader.date("at")};
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

LoadedDecisions loadDecisions(const std::filesystem::path& file) {
    if (file.empty()) {
        return {};
    }
    std::optional<std::string> text{};
    try {
        text = readFileIfExists(file);
    } catch (const FileError& error) {
        decisionsLog().error(
            std::string("[ruzovired.notifications] the meeting decisions could not be read: ") +
            error.what());
        // The flag separates this from a missing file: both give an empty map, but only here is
        // there old content that a write would destroy.
        return {.unreadable = true};
    }
    if (!text) {
        return {};
    }
    const auto json = parseBoundedJson(*text);
    // A document such as `[]` can parse and still hold no meeting ids as keys, so it is treated
    // like a broken file.
    if (json.is_discarded() || !json.is_object()) {
        decisionsLog().error("[ruzovired.notifications] the meeting decisions file is not a JSON object");
        return {.unreadable = true};
    }
    LoadedDecisions loaded;
    for (const auto& [meetingId, value] : json.items()) {
        if (auto record = decodeDecisionRecord(value)) {
            loaded.map.emplace(meetingId, *record);
        } else {
            decisionsLog().error("[ruzovired.notifications] skipped an unreadable meeting decision: " +
                                 meetingId);
        }
    }
    return loaded;
}

bool isLiveDecision(const MeetingDecisionRecord& record, MeetingDecisionStore::Instant now) {
    // The comparison is strict: `retention` is 129,600 seconds, or 36 hours, and an answer exactly
    // that old has expired. An answer dated after `now` has a negative age and counts as live.
    return now - record.at < MeetingDecisionStore::retention;
}

std::string encodeDecisions(const DecisionMap& map) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [meetingId, record] : map) {
        strictjson::ObjectWriter out(json[meetingId]);
        out.enumeration("decision", record.decision);
        out.date("at", record.at);
    }
    return strictjson::serialize(json);
}

// Called with the lock held.
void writeDecisionsUnlocked(const std::filesystem::path& file, const LoadedDecisions& loaded) {
    if (file.empty()) {
        throw FileError(ENOENT, "write the meeting decisions", "no data folder");
    }
    // Encoding comes before the first change on disk, so a failure in it leaves the old file as it
    // was.
    const auto bytes = encodeDecisions(loaded.map);
    createPrivateDirectories(file.parent_path());
    if (loaded.unreadable) {
        setAsideUnreadable(file);
    }
    // The temporary file sits in the target's own folder, because a rename cannot cross
    // filesystems. The random suffix keeps two writers from sharing a temporary name.
    const auto temporary =
        file.parent_path() / ("." + file.filename().string() + "." + Uuid::random().string());
    writeFileAtomicallyVia(file, temporary, bytes, 0600);
    BackupExclusion::exclude(file);
}

std::set<std::string> liveDecisionIds(const std::filesystem::path& file, MeetingDecisionStore::Instant now,
                                      std::optional<MeetingDecision> only) {
    DecisionMap map{};
    {
        const std::lock_guard guard(decisionsIoLock());
        map = loadDecisions(file).map;
    }
    std::set<std::string> ids{};
    for (const auto& [meetingId, record] : map) {
        if (isLiveDecision(record, now) && (!only || record.decision == *only)) {
            ids.insert(meetingId);
        }
    }
    return ids;
}

}  // namespace

std::filesystem::path MeetingDecisionStore::defaultFileURL() {
    const auto folder = xdg::appDataDir();
    if (!folder) {
        throw FileError(ENOENT, "locate the data folder", "$XDG_DATA_HOME");
    }
    return *folder / fileName;
}

std::set<std::string> MeetingDecisionStore::answered(Instant now) const {
    return liveDecisionIds(fileURL_, now, std::nullopt);
}

std::set<std::string> MeetingDecisionStore::skipped(Instant now) const {
    return liveDecisionIds(fileURL_, now, MeetingDecision::skipped);
}

void MeetingDecisionStore::record(MeetingDecision decision, const std::string& meetingId, Instant at) const {
    const std::lock_guard guard(decisionsIoLock());
    auto loaded = loadDecisions(fileURL_);
    // Overwrites an earlier answer; `emplace` would have kept the old one.
    loaded.map.insert_or_assign(meetingId, MeetingDecisionRecord{.decision = decision, .at = at});
    // Age is measured from `at`, not from the clock, so the answer just added has age zero and
    // stays. With `at` at hour 100, answers from hour 64 or earlier go.
    std::erase_if(loaded.map, [at](const auto& entry) { return !isLiveDecision(entry.second, at); });
    writeDecisionsUnlocked(fileURL_, loaded);
}

void MeetingDecisionStore::forget(const std::string& meetingId) const {
    const std::lock_guard guard(decisionsIoLock());
    auto loaded = loadDecisions(fileURL_);
    // An unreadable file loads as an empty map, so forgetting a meeting returns here and leaves
    // that file in place.
    if (loaded.map.erase(meetingId) == 0) {
        return;
    }
    writeDecisionsUnlocked(fileURL_, loaded);
}

void MeetingDecisionStore::deleteAll() const {
    const std::lock_guard guard(decisionsIoLock());
    // The overload with an error code reports a failure there instead of throwing it.
    std::error_code ignored{};
    std::filesystem::remove(fileURL_, ignored);
}

}  // namespace ruzovired
