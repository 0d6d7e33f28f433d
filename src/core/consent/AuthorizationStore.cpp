/*
 * Keeps authorizations, revocation tombstones and a feed cursor in one JSON file that is read
 * afresh by each ledger operation and rewritten whole by those that change it. An operation takes
 * the process lock, reads through readLedgerUnlocked and applies the timestamp rules; save,
 * markSuperseded and advanceFeedCursor also pass requireWritable before writing. A file that
 * cannot be read or decoded gives an empty ledger, and the tear is remembered beside it by a
 * quarantined copy or a marker. While either stands, servingRefusal turns down every meeting;
 * noteRevocationHistoryComplete clears them if no further tear has happened since its token was
 * taken.
 */
#include "consent/AuthorizationStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "consent/LedgerInstant.h"
#include "meetings/MeetingTimestamp.h"
#include "storage/BackupExclusion.h"
#include "support/AtomicFile.h"
#include "support/BundleIdentifier.h"
#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/SetAside.h"
#include "support/StrictJson.h"
#include "support/XdgPaths.h"

namespace ruzovired {

namespace {

using Instant = AuthorizationStore::Instant;
namespace fs = std::filesystem;

// One lock for every store value of the process, held from the read of the file to the end of its
// write. Not re-entrant: no operation calls another public one.
std::mutex& ioLock() {
    static std::mutex lock;
    return lock;
}

// Grows by one at every tear; read and changed only under ioLock. A token taken before a tear no
// longer matches after it.
std::int64_t tearGeneration = 0;

// The maps are independent: a tombstone may stand without a record, as after revoking an unknown
// meeting or after deleteAll.
struct Ledger {
    std::map<std::string, RecordingAuthorization> authorizations;
    std::map<std::string, Instant> revocations;
    std::optional<std::string> feedCursor;
};

// The outcome of one read. foundUnreadable comes with an empty ledger; blockingError is set only
// when writing must be refused as well.
struct Reading {
    Ledger ledger;
    // The file was present but could not be read or decoded.
    bool foundUnreadable = false;
    // Why an unreadable file still stands at the ledger's path: writing over it would destroy it.
    std::optional<FileError> blockingError;
};

struct Paths {
    fs::path file;
    fs::path temporary;
    fs::path quarantine;
    fs::path marker;
};

// For "authorizations.json" the siblings are ".authorizations.json.tmp",
// "authorizations.json.unreadable" and "authorizations.json.incomplete", in the same folder, so a
// rename between them stays on one file system.
Paths pathsFor(const fs::path& file) {
    const auto name = file.filename().string();
    return Paths{file, file.parent_path() / ("." + name + ".tmp"),
                 file.parent_path() / (name + ".unreadable"), file.parent_path() / (name + ".incomplete")};
}

// Whether anything stands at the path; a failing look that is not "nothing there" counts as yes.
bool existsAt(const fs::path& path) {
    // lstat does not follow links, so a dangling symbolic link counts as present.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// The marker is an empty file whose existence is the whole message. An existing one is left in
// place, and a symbolic link at the path is not followed. Failure is silent, so code that depends
// on the marker must look for it afterwards, as deleteAll does.
void writeMarkerIfAbsent(const fs::path& marker) {
    FileDescriptor fd(::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() >= 0) {
        ::fchmod(fd.get(), 0600);
    }
}

void removeIgnoringErrors(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The quarantined copy may be a whole folder that stood in the ledger's place.
void removeCopyIgnoringErrors(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// --- decoding -------------------------------------------------------------------------------------

std::map<std::string, RecordingAuthorization> decodeRecords(const nlohmann::json& object) {
    // Checked explicitly because items() also walks arrays, with the indexes as keys.
    if (!object.is_object()) {
        throw strictjson::DecodingError("authorizations", "expected an object");
    }
    std::map<std::string, RecordingAuthorization> records;
    for (const auto& [meetingExternalId, record] : object.items()) {
        // An exception from here ends the loop, so one bad record fails the whole map, unlike a
        // bad tombstone.
        records.emplace(meetingExternalId, RecordingAuthorization::fromJSON(record));
    }
    return records;
}

// Entries that are no instant are dropped: one bad tombstone text must not tear the whole ledger.
std::map<std::string, Instant> decodeTombstones(const nlohmann::json& object) {
    std::map<std::string, Instant> tombstones;
    for (const auto& [meetingExternalId, text] : object.items()) {
        if (!text.is_string()) {
            continue;
        }
        if (auto instant = MeetingTimestamp::parse(text.get_ref<const std::string&>())) {
            tombstones.emplace(meetingExternalId, *instant);
        }
    }
    return tombstones;
}

std::optional<Ledger> decodeCurrentForm(const nlohmann::json& document) {
    try {
        const strictjson::ObjectReader reader(document);
        Ledger ledger;
        // This required key tells the two forms apart: an older file lacks it, the read throws,
        // and decodeLedger goes on to the legacy form.
        ledger.authorizations = decodeRecords(reader.require("authorizations"));
        if (reader.optionalObject("revocations")) {
            ledger.revocations = decodeTombstones(reader.require("revocations"));
        }
        ledger.feedCursor = reader.optionalString("feedCursor");
        return ledger;
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

// The older file: the records map alone, without the wrapper.
std::optional<Ledger> decodeLegacyForm(const nlohmann::json& document) {
    if (!document.is_object()) {
        return std::nullopt;
    }
    try {
        // An empty object lands here and gives an empty ledger. An older file stays as it is until
        // the next write stores it in the current form.
        return Ledger{decodeRecords(document), {}, std::nullopt};
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

// Both forms are tried on one parse. Nothing comes back when the text is not valid JSON or neither
// form fits, which readLedgerUnlocked treats as a tear.
std::optional<Ledger> decodeLedger(const std::string& content) {
    try {
        const auto document = strictjson::parse(content);
        if (auto ledger = decodeCurrentForm(document)) {
            return ledger;
        }
        return decodeLegacyForm(document);
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

// --- reading --------------------------------------------------------------------------------------

// A file that is there but cannot be read may hold tombstones: move it aside before anything is
// written in its place, and keep it in place (refusing writes) when that fails.
Reading tearOnReadFailure(const Paths& paths) {
    ++tearGeneration;
    // Written before the move, so the loss is on record even if the process ends in between or the
    // move fails.
    writeMarkerIfAbsent(paths.marker);
    Reading reading;
    reading.foundUnreadable = true;
    try {
        setAsideUnreadable(paths.file);
    } catch (const FileError& error) {
        // Kept rather than thrown: queries carry on with an empty ledger, and requireWritable
        // throws it to operations that would write.
        reading.blockingError = error;
    }
    return reading;
}

// A file that does not decode goes to the quarantined name, unless an earlier copy holds it.
Reading tearOnDecodeFailure(const Paths& paths) {
    ++tearGeneration;
    // The earlier copy is kept and already signals incomplete history. The new bad file then stays
    // where it is until a write replaces it, and each read until then counts as another tear.
    if (!existsAt(paths.quarantine)) {
        if (::rename(paths.file.c_str(), paths.quarantine.c_str()) != 0) {
            // Without the copy nothing would remember that tombstones were lost.
            writeMarkerIfAbsent(paths.marker);
        }
    }
    Reading reading;
    reading.foundUnreadable = true;
    return reading;
}

// The caller must hold ioLock, because a tear moves files and changes tearGeneration; even a plain
// query can therefore alter the disk. A missing file is an ordinary empty ledger, not a tear.
Reading readLedgerUnlocked(const Paths& paths) {
    std::optional<std::string> content;
    try {
        content = readFileIfExists(paths.file);
    } catch (const FileError&) {
        // A failed read with nothing at the path has lost no tombstones, so it is not counted as a
        // tear.
        if (!existsAt(paths.file)) {
            return {};
        }
        return tearOnReadFailure(paths);
    }
    if (!content) {
        return {};
    }
    if (auto ledger = decodeLedger(*content)) {
        return Reading{std::move(*ledger), false, std::nullopt};
    }
    return tearOnDecodeFailure(paths);
}

// These traces are on disk and so outlast the process, unlike tearGeneration, which starts again
// at 0.
bool historyIncompleteUnlocked(const Paths& paths) {
    return existsAt(paths.quarantine) || existsAt(paths.marker);
}

// --- writing --------------------------------------------------------------------------------------

std::string encodeLedger(const Ledger& ledger) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    auto& records = document["authorizations"] = nlohmann::ordered_json::object();
    for (const auto& [meetingExternalId, authorization] : ledger.authorizations) {
        authorization.toJSON(records[meetingExternalId]);
    }
    // ordered_json keeps its members in a vector, so adding this key may relocate the earlier
    // ones: `records` must not be used from here on.
    auto& tombstones = document["revocations"] = nlohmann::ordered_json::object();
    for (const auto& [meetingExternalId, instant] : ledger.revocations) {
        tombstones[meetingExternalId] = ledgerInstantText(instant);
    }
    if (ledger.feedCursor) {
        document["feedCursor"] = *ledger.feedCursor;
    }
    return strictjson::serialize(document);
}

// The whole ledger through ".<name>.tmp" and one rename: a reader sees the old file or the new one.
void writeLedgerUnlocked(const Paths& paths, const Ledger& ledger) {
    const auto folder = paths.file.parent_path();
    // A bare file name has an empty parent and needs no folder.
    if (!folder.empty()) {
        createPrivateDirectories(folder);
    }
    writeFileAtomicallyVia(paths.file, paths.temporary, encodeLedger(ledger));
    try {
        BackupExclusion::exclude(paths.file);
    } catch (const std::exception&) {
        // Being backed up is no reason to lose the ledger.
    }
}

// Refuses to write while an unreadable ledger could not be moved out of the way.
void requireWritable(const Reading& reading) {
    if (reading.blockingError) {
        throw *reading.blockingError;
    }
}

// --- rules ----------------------------------------------------------------------------------------

// Whether a revocation at `revokedAt` covers the record: asserted at or before it, in the ledger's
// precision. The record's own flag is not looked at.
bool isSuperseded(const RecordingAuthorization& authorization, std::optional<Instant> revokedAt) {
    // Equality counts as covered: with a revocation at 10:00:05, a record asserted at 10:00:05 is
    // superseded and one at 10:00:06 is not. Both sides are quantized because an instant read back
    // from the file may be coarser than a fresh one. Without a revocation the answer is false.
    return revokedAt && quantized(authorization.assertedAt) <= quantized(*revokedAt);
}

// Returns a copy, so the value survives changes to the map and the end of a temporary ledger, on
// which record() relies.
template <class Value>
std::optional<Value> lookUp(const std::map<std::string, Value>& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? std::nullopt : std::optional<Value>(found->second);
}

// Keeps a tombstone from moving back: stored 12:00 with candidate 11:00 stays 12:00, and a tie
// keeps the stored value. There is always a result, so markSuperseded may dereference it.
std::optional<Instant> later(std::optional<Instant> stored, Instant candidate) {
    return stored && quantized(*stored) >= quantized(candidate) ? *stored : candidate;
}

// A tombstone counts until a later assertion outdates it. With one at 10:00, no record or a record
// asserted at 10:00 gives true, and one asserted at 10:01 gives false.
bool isTombstonedIn(const Ledger& ledger, const std::string& meetingExternalId) {
    const auto tombstone = lookUp(ledger.revocations, meetingExternalId);
    if (!tombstone) {
        return false;
    }
    const auto record = lookUp(ledger.authorizations, meetingExternalId);
    return !record || isSuperseded(*record, tombstone);
}

}  // namespace

AuthorizationStore::AuthorizationStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

std::filesystem::path AuthorizationStore::defaultFileURL() {
    const auto dataHome = xdg::dataHome();
    if (!dataHome) {
        throw std::runtime_error("no application data folder: neither XDG_DATA_HOME nor HOME is usable");
    }
    // Only the data home is created here; the folder below it is made by the first write.
    fs::create_directories(*dataHome);
    return *dataHome / std::string(kBundleIdentifier) / "authorizations.json";
}

std::filesystem::path AuthorizationStore::quarantineURL() const {
    return pathsFor(fileURL_).quarantine;
}

std::filesystem::path AuthorizationStore::incompleteMarkerURL() const {
    return pathsFor(fileURL_).marker;
}

std::filesystem::path AuthorizationStore::temporaryURL() const {
    return pathsFor(fileURL_).temporary;
}

std::optional<RecordingAuthorization> AuthorizationStore::usableAuthorization(
    const std::string& meetingExternalId) const {
    const std::lock_guard guard(ioLock());
    const auto ledger = readLedgerUnlocked(pathsFor(fileURL_)).ledger;
    auto record = lookUp(ledger.authorizations, meetingExternalId);
    // The flag is tested by itself because a record can be superseded without any tombstone in the
    // file; the tombstone is compared afterwards for records whose flag is still false.
    if (!record || record->superseded) {
        return std::nullopt;
    }
    const auto tombstone = lookUp(ledger.revocations, meetingExternalId);
    if (tombstone && isSuperseded(*record, tombstone)) {
        return std::nullopt;
    }
    return record;
}

std::optional<RecordingAuthorization> AuthorizationStore::record(const std::string& meetingExternalId) const {
    const std::lock_guard guard(ioLock());
    return lookUp(readLedgerUnlocked(pathsFor(fileURL_)).ledger.authorizations, meetingExternalId);
}

// The complement of usableAuthorization: for the same file contents, a stored record is returned
// by exactly one of the two.
std::optional<RecordingAuthorization> AuthorizationStore::supersededRecord(
    const std::string& meetingExternalId) const {
    const std::lock_guard guard(ioLock());
    const auto ledger = readLedgerUnlocked(pathsFor(fileURL_)).ledger;
    auto record = lookUp(ledger.authorizations, meetingExternalId);
    if (record &&
        (record->superseded || isSuperseded(*record, lookUp(ledger.revocations, meetingExternalId)))) {
        return record;
    }
    return std::nullopt;
}

void AuthorizationStore::save(RecordingAuthorization authorization,
                              const std::string& meetingExternalId) const {
    const std::lock_guard guard(ioLock());
    const auto paths = pathsFor(fileURL_);
    auto reading = readLedgerUnlocked(paths);
    requireWritable(reading);
    auto& ledger = reading.ledger;
    // The new record is judged against the tombstone or, without one, against the superseded
    // record it replaces. If that was asserted at 09:00, a new one from 09:00 stays superseded and
    // one from 09:30 becomes usable.
    auto reference = lookUp(ledger.revocations, meetingExternalId);
    if (!reference) {
        const auto stored = lookUp(ledger.authorizations, meetingExternalId);
        if (stored && stored->superseded) {
            reference = stored->assertedAt;
        }
    }
    // Replaces the incoming flag: the ledger's history decides. The tombstone itself is left in
    // place.
    authorization.superseded = isSuperseded(authorization, reference);
    ledger.authorizations.insert_or_assign(meetingExternalId, std::move(authorization));
    writeLedgerUnlocked(paths, ledger);
}

void AuthorizationStore::markSuperseded(const std::string& meetingExternalId, Instant revokedAt) const {
    const std::lock_guard guard(ioLock());
    const auto paths = pathsFor(fileURL_);
    auto reading = readLedgerUnlocked(paths);
    requireWritable(reading);
    auto& ledger = reading.ledger;
    const auto tombstone = *later(lookUp(ledger.revocations, meetingExternalId), revokedAt);
    // Stored even when the meeting has no record, so that an older authorization saved later is
    // still recognised as revoked.
    ledger.revocations.insert_or_assign(meetingExternalId, tombstone);
    if (const auto found = ledger.authorizations.find(meetingExternalId);
        found != ledger.authorizations.end()) {
        // Recomputed rather than set to true: a record asserted at 10:05 stays usable after a
        // revocation at 10:00.
        found->second.superseded = isSuperseded(found->second, tombstone);
    }
    writeLedgerUnlocked(paths, ledger);
}

std::optional<Instant> AuthorizationStore::revocationInstant(const std::string& meetingExternalId) const {
    const std::lock_guard guard(ioLock());
    return lookUp(readLedgerUnlocked(pathsFor(fileURL_)).ledger.revocations, meetingExternalId);
}

std::optional<std::string> AuthorizationStore::feedCursor() const {
    const std::lock_guard guard(ioLock());
    return readLedgerUnlocked(pathsFor(fileURL_)).ledger.feedCursor;
}

void AuthorizationStore::advanceFeedCursor(const std::string& cursor) const {
    const std::lock_guard guard(ioLock());
    const auto paths = pathsFor(fileURL_);
    auto reading = readLedgerUnlocked(paths);
    requireWritable(reading);
    // Stored as given, with no check that it lies ahead of the previous cursor.
    reading.ledger.feedCursor = cursor;
    writeLedgerUnlocked(paths, reading.ledger);
}

// A dry run: tells what isTombstoned would answer after markSuperseded with the same arguments,
// without storing a tombstone.
bool AuthorizationStore::wouldTombstone(const std::string& meetingExternalId, Instant revokedAt) const {
    const std::lock_guard guard(ioLock());
    const auto ledger = readLedgerUnlocked(pathsFor(fileURL_)).ledger;
    const auto record = lookUp(ledger.authorizations, meetingExternalId);
    return !record || isSuperseded(*record, later(lookUp(ledger.revocations, meetingExternalId), revokedAt));
}

bool AuthorizationStore::isTombstoned(const std::string& meetingExternalId) const {
    const std::lock_guard guard(ioLock());
    return isTombstonedIn(readLedgerUnlocked(pathsFor(fileURL_)).ledger, meetingExternalId);
}

std::optional<AuthorizationStore::ServingRefusal> AuthorizationStore::servingRefusal(
    const std::string& meetingExternalId) const {
    const std::lock_guard guard(ioLock());
    const auto paths = pathsFor(fileURL_);
    const auto reading = readLedgerUnlocked(paths);
    // Comes before the tombstone check because, with history missing, the absence of a tombstone
    // proves nothing. foundUnreadable is tested too, since leaving a trace on disk may have
    // failed.
    if (reading.foundUnreadable || historyIncompleteUnlocked(paths)) {
        return ServingRefusal::ledgerUnreadable;
    }
    if (isTombstonedIn(reading.ledger, meetingExternalId)) {
        return ServingRefusal::tombstoned;
    }
    return std::nullopt;
}

std::optional<std::int64_t> AuthorizationStore::revocationHistoryIncompleteToken() const {
    const std::lock_guard guard(ioLock());
    const auto paths = pathsFor(fileURL_);
    // Called for its side effects: a file that is unreadable now must leave its trace and raise
    // the generation before both are looked at.
    readLedgerUnlocked(paths);
    // The token means something only within this process, as the counter is not stored.
    return historyIncompleteUnlocked(paths) ? std::optional(tearGeneration) : std::nullopt;
}

void AuthorizationStore::noteRevocationHistoryComplete(std::int64_t ifUnchangedFrom) const {
    const std::lock_guard guard(ioLock());
    const auto paths = pathsFor(fileURL_);
    // Reads again so that damage since the token was taken is counted. With token 3 and a
    // generation of 4 the traces stay, because they may belong to the newer tear.
    readLedgerUnlocked(paths);
    if (tearGeneration != ifUnchangedFrom) {
        return;
    }
    removeCopyIgnoringErrors(paths.quarantine);
    removeIgnoringErrors(paths.marker);
}

void AuthorizationStore::deleteAll() const noexcept {
    try {
        const std::lock_guard guard(ioLock());
        const auto paths = pathsFor(fileURL_);
        // Read before anything is removed, because the tombstones have to outlive the deletion.
        const auto ledger = readLedgerUnlocked(paths).ledger;
        removeIgnoringErrors(paths.temporary);
        // The copy is removed but the knowledge that history was lost must remain. The marker is
        // therefore written and confirmed first; if it cannot be created, the copy stays as the
        // signal.
        if (existsAt(paths.quarantine)) {
            writeMarkerIfAbsent(paths.marker);
            if (existsAt(paths.marker)) {
                removeCopyIgnoringErrors(paths.quarantine);
            }
        }
        // With no tombstones the file can go. Otherwise it is rewritten with them alone, dropping
        // the authorizations and the cursor.
        if (ledger.revocations.empty()) {
            removeIgnoringErrors(paths.file);
            return;
        }
        writeLedgerUnlocked(paths, Ledger{{}, ledger.revocations, std::nullopt});
    } catch (...) {
        // Sign-out goes on whatever the ledger's state: what could not be removed stays.
    }
}

// Must not take ioLock itself: usableAuthorization does, and the mutex is not re-entrant.
bool AuthorizationStore::hasUsableAuthorization(const std::string& meetingExternalId) const {
    return usableAuthorization(meetingExternalId).has_value();
}

}  // namespace ruzovired
