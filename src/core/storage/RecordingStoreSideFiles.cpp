// The side files of a recording (transcript, attendee names, level envelopes), its meeting details,
// the discard mark and launch purge, and what the recordings take on disk.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "storage/AesGcmError.h"
#include "storage/ChannelFileAppend.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingFolderFiles.h"
#include "storage/RecordingFolderLocks.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"
#include "support/AtomicFile.h"
#include "support/ByteViews.h"
#include "support/FileError.h"
#include "support/JsonNesting.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

// Keeps each recording's transcript and attendee names as sealed files beside its metadata, reads
// them and the level envelopes back, and discards, purges and measures recordings. The transcript
// and names writers take the store's lock, then the folder's lock, load the metadata, seal the
// bytes and replace the file before any metadata is written. Discarding takes two steps: a mark
// goes into the metadata, and a later purge lists the recordings and removes the marked folders.
// The disk figures come from walking folders, so they need neither the key nor readable metadata.
constexpr std::string_view kTranscriptRole = "transcript";
constexpr std::string_view kPeopleRole = "people";

// A missing file is an error here too, so callers check entryExists first while they hold the
// locks.
void removeFile(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0) {
        throw FileError(errno, "unlink", file);
    }
}

std::string namesJson(const std::vector<std::string>& names) {
    return strictjson::serialize(nlohmann::ordered_json(names));
}

// All or nothing: ["Ann", 3] yields nothing rather than just "Ann", while [] yields an empty list.
std::optional<std::vector<std::string>> namesFromJson(std::span<const std::uint8_t> bytes) {
    const auto json = parseBoundedJson(asText(bytes));
    if (!json.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (const auto& name : json) {
        if (!name.is_string()) {
            return std::nullopt;
        }
        names.push_back(name.get<std::string>());
    }
    return names;
}

// The entry's birth time itself (a symbolic link is not followed); nothing where none is kept.
std::optional<std::chrono::system_clock::time_point> birthTime(const std::filesystem::path& path) {
    struct statx status {};
    // A successful call does not mean the file system keeps birth times; only the returned mask
    // tells whether the field was filled in.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status) != 0 ||
        (status.stx_mask & STATX_BTIME) == 0) {
        return std::nullopt;
    }
    // The two parts are added as nanoseconds and then cut to the clock's own unit, which may be
    // coarser: 5 s and 250 ns make 5,000,000,250 ns before the cast.
    const auto since =
        std::chrono::seconds(status.stx_btime.tv_sec) + std::chrono::nanoseconds(status.stx_btime.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

// A path that is already gone counts as removed, because remove_all reports no error for it.
void removeAll(const std::filesystem::path& path) {
    // remove_all removes a symbolic link itself and never descends through one.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        throw FileError(error.value(), "remove", path);
    }
}

// Removes a recording's folder with everything in it, "meta.json" last: a recording that only
// partly goes can still be found, and purged, at the next launch. A folder already gone is fine; a
// link in its place is removed, never followed.
void removeRecordingFolder(const std::filesystem::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw FileError(errno, "lstat", folder);
    }
    if (S_ISDIR(status.st_mode)) {
        std::vector<std::filesystem::path> entries;
        std::error_code error;
        // The names are gathered before anything is deleted, since removing entries during a
        // directory walk can change what the walk returns.
        for (std::filesystem::directory_iterator it(folder, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            if (it->path().filename() != kRecordingMetaFile) {
                entries.push_back(it->path());
            }
        }
        // A listing that broke off may lack entries. Going on would let the final removal take the
        // metadata before those entries, so this stops with nothing deleted.
        if (error) {
            throw FileError(error.value(), "list", folder);
        }
        for (const auto& entry : entries) {
            removeAll(entry);
        }
    }
    // For a folder this takes the metadata file and the folder itself; for a link or plain file,
    // just that entry.
    removeAll(folder);
}

}  // namespace

// Needs only a finalized recording; unlike writeTranscript it does not ask for a successful
// ingest.
void RecordingStore::writeDeliveredTranscript(const Uuid& itemId,
                                              std::span<const std::uint8_t> transcriptUTF8) {
    sealTranscript(itemId, transcriptUTF8, false);
}

void RecordingStore::writeTranscript(const Uuid& itemId, std::span<const std::uint8_t> transcriptUTF8) {
    sealTranscript(itemId, transcriptUTF8, true);
}

// The state checks come before the key is fetched or a file is touched, so a refused call leaves
// an earlier transcript as it was.
void RecordingStore::sealTranscript(const Uuid& itemId, std::span<const std::uint8_t> transcriptUTF8,
                                    bool requireIngest) {
    std::lock_guard guard(lock_);
    // Store lock first, folder lock second: updateItem, writePeople and purgeLocked take them in
    // the same order, and reversing it in one place could deadlock.
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    auto item = loadLocked(itemId);
    if (!item.isFinalized) {
        throw RecordingStoreError::invalidState(
            std::string(requireIngest ? "transcript" : "delivered transcript") +
            " before finalize: " + itemId.string());
    }
    if (requireIngest && !item.ingestSucceeded) {
        throw RecordingStoreError::transcriptBeforeIngest(itemId.string());
    }
    const auto key = sealingKeyFor(item);
    const auto box = RecordingCrypto::seal(transcriptUTF8, key, itemId, kTranscriptRole);
    // The file is replaced before the metadata is written. If the metadata write fails, the new
    // transcript is in place while the recorded size is still the old one.
    writeFileAtomically(folderURL(itemId) / kRecordingTranscriptFile, asText(box));
    // Counts the sealed box, not the plain text that was passed in.
    item.transcriptEncryptedBytes = static_cast<std::int64_t>(box.size());
    // A recording without a fingerprint takes that of the key just used; an existing one is left
    // alone.
    if (!hasFingerprint(item)) {
        item.keyFingerprint = key.fingerprint();
    }
    writeMeta(item);
}

std::vector<std::uint8_t> RecordingStore::readTranscript(const Uuid& itemId) {
    std::lock_guard guard(lock_);
    const auto key = keys_->loadKey();
    // Checked before decryption, so that a rejected key is not reported as a damaged transcript.
    rejectKeyMismatch(loadLocked(itemId), key);
    const auto box = readFileIfExists(folderURL(itemId) / kRecordingTranscriptFile);
    if (!box) {
        throw RecordingStoreError::notFound(std::string(kTranscriptRole));
    }
    // Only a failed decryption becomes corruptItem; other errors pass through unchanged.
    try {
        return RecordingCrypto::open(asBytes(*box), key, itemId, kTranscriptRole);
    } catch (const AesGcmError& error) {
        throw RecordingStoreError::corruptItem("decrypt transcript for " + itemId.string() + ": " +
                                               error.what());
    }
}

// Can be repeated: with no file left it still sets the size to 0 and saves. If the unlink fails,
// the exception leaves updateItem before the metadata is written, so the size still stands.
void RecordingStore::deleteTranscript(const Uuid& itemId) {
    updateItem(itemId, [&](RecordingItem& item) {
        const auto file = folderURL(itemId) / kRecordingTranscriptFile;
        if (entryExists(file)) {
            removeFile(file);
        }
        item.transcriptEncryptedBytes = 0;
        return true;
    });
}

// Returns whether the stored names changed. An empty list means delete, and that path needs no
// key.
bool RecordingStore::writePeople(const std::vector<std::string>& names, const Uuid& itemId) {
    std::lock_guard guard(lock_);
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    auto item = loadLocked(itemId);
    const auto file = folderURL(itemId) / kRecordingPeopleFile;
    if (names.empty()) {
        if (!entryExists(file)) {
            return false;
        }
        removeFile(file);
        return true;
    }
    const auto key = sealingKeyFor(item);
    // Order counts in the comparison, so the same names in another order are written again. A file
    // that cannot be opened gives nothing, which equals no list, and is therefore replaced.
    if (entryExists(file) && openPeople(file, key, itemId) == names) {
        return false;
    }
    const auto box = RecordingCrypto::seal(asBytes(namesJson(names)), key, itemId, kPeopleRole);
    writeFileAtomically(file, asText(box));
    // The metadata holds nothing about the names themselves, so it is saved only when the
    // fingerprint is new.
    if (hasFingerprint(item)) {
        return true;
    }
    item.keyFingerprint = key.fingerprint();
    writeMeta(item);
    return true;
}

// A missing file, a failed decryption and malformed JSON all end as "nothing". writePeople then
// overwrites the file, and readPeople leaves the recording out.
std::optional<std::vector<std::string>> RecordingStore::openPeople(const std::filesystem::path& file,
                                                                   const SymmetricKeyData& key,
                                                                   const Uuid& itemId) {
    try {
        const auto box = readFileIfExists(file);
        if (!box) {
            return std::nullopt;
        }
        return namesFromJson(RecordingCrypto::open(asBytes(*box), key, itemId, kPeopleRole));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Names are treated as optional: a recording whose names are missing, empty or unreadable is
// absent from the map, and a failure with one does not stop the others.
std::map<Uuid, std::vector<std::string>> RecordingStore::readPeople(const std::vector<Uuid>& itemIds) {
    std::lock_guard guard(lock_);
    std::vector<Uuid> withNames;
    for (const auto& id : itemIds) {
        if (entryExists(folderURL(id) / kRecordingPeopleFile)) {
            withNames.push_back(id);
        }
    }
    // The key is loaded only once at least one names file is known to exist.
    if (withNames.empty()) {
        return {};
    }
    std::optional<SymmetricKeyData> key;
    try {
        key = keys_->loadKey();
    } catch (const std::exception&) {
        return {};
    }
    std::map<Uuid, std::vector<std::string>> people;
    for (const auto& id : withNames) {
        try {
            rejectKeyMismatch(loadLocked(id), *key);
        } catch (const std::exception&) {
            // Metadata that cannot be loaded or a rejected key costs only this recording its
            // names.
            continue;
        }
        auto names = openPeople(folderURL(id) / kRecordingPeopleFile, *key, id);
        if (names && !names->empty()) {
            people.emplace(id, std::move(*names));
        }
    }
    return people;
}

// Returns false, with no metadata write, when the stored details already have the same content.
bool RecordingStore::writeEnrichment(const MeetingEnrichment& enrichment, const Uuid& itemId) {
    return updateItem(itemId, [&](RecordingItem& item) {
        if (enrichment.sameContent(item.enrichment)) {
            return false;
        }
        item.enrichment = enrichment;
        return true;
    });
}

// Only records the time; the files stay until purgeDiscarded. Staging refuses a marked recording
// from then on, and a second call replaces the time.
void RecordingStore::markDiscarded(const Uuid& itemId, Instant at) {
    updateItem(itemId, [&](RecordingItem& item) {
        if (!item.isFinalized) {
            throw RecordingStoreError::invalidState("markDiscarded before finalize: " + itemId.string());
        }
        item.discardedAt = at;
        return true;
    });
}

// Counts only the folders that really went. One that fails keeps its mark as long as its metadata
// survives, so a later call tries it again.
std::int64_t RecordingStore::purgeDiscarded() {
    std::lock_guard guard(lock_);
    // Tolerant: a recording whose "meta.json" cannot be read is reported corrupt, never purged,
    // and does not hold up the others.
    const auto listing = listLocked(false);
    std::int64_t purged = 0;
    for (const auto& item : listing.items) {
        if (item.discardedAt && purgeLocked(item.id)) {
            ++purged;
        }
    }
    return purged;
}

// The caller holds the store's lock. Failures are logged and returned as false, so that
// purgeDiscarded can go on to the next recording.
bool RecordingStore::purgeLocked(const Uuid& id) {
    const auto folder = folderURL(id);
    auto folderLock = RecordingFolderLocks::acquire(folder);
    try {
        // The staged copies go first: if removing them throws, the folder and its discard mark
        // remain and the purge can be repeated.
        deleteStagedCopiesLocked(id);
        removeRecordingFolder(folder);
    } catch (const std::exception&) {
        log_.error(fmt::format("store: a discarded item would not purge (item {})", id.string()));
        return false;
    }
    // Reached only once the folder is gone; after a failed purge the channel files may still
    // exist, and what is kept for their paths stays.
    ChannelFileAppend::forgetFailedCutBack(channelURL(id, RecordingChannel::me));
    ChannelFileAppend::forgetFailedCutBack(channelURL(id, RecordingChannel::them));
    return true;
}

// A recording without an envelope gives nothing, and the key is not loaded for it.
std::optional<ChannelEnvelope> RecordingStore::readEnvelope(RecordingChannel channel, const Uuid& itemId) {
    std::lock_guard guard(lock_);
    const auto file = envelopeURL(itemId, channel);
    if (!entryExists(file)) {
        return std::nullopt;
    }
    const auto key = keys_->loadKey();
    rejectKeyMismatch(loadLocked(itemId), key);
    const auto box = readFileIfExists(file);
    // The file may vanish between the check and the read; that too counts as having no envelope.
    if (!box) {
        return std::nullopt;
    }
    // The suffix sets this role apart from the bare channel value under which the audio frames are
    // opened.
    const auto role = std::string(rawValue(channel)) + ".env";
    try {
        const auto plain = RecordingCrypto::open(asBytes(*box), key, itemId, role);
        ChannelEnvelope envelope;
        from_json(strictjson::parse(asText(plain)), envelope);
        return envelope;
    } catch (const RecordingStoreError&) {
        // Already a store error, so it goes on as it is instead of being wrapped in a second
        // "decrypt" message.
        throw;
    } catch (const std::exception& error) {
        throw RecordingStoreError::corruptItem("decrypt " + role + " for " + itemId.string() + ": " +
                                               error.what());
    }
}

std::vector<RecordingStore::DiskEntry> RecordingStore::diskInventory() {
    std::lock_guard guard(lock_);
    std::vector<DiskEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator listing(canonicalRoot_, error);
    for (; !error && listing != std::filesystem::directory_iterator(); listing.increment(error)) {
        const auto name = listing->path().filename().string();
        const auto id = Uuid::parse(name);
        // Passes over whatever is not named by a recording's id, such as the ".spool" folder.
        if (name.starts_with(".") || !id) {
            continue;
        }
        entries.push_back(DiskEntry{*id, directoryBytes(listing->path()), birthTime(listing->path())});
    }
    // A listing error ends the loop without an exception, so the result may be partial, or empty
    // if the root cannot be opened.
    return entries;
}

// Adds up file lengths, not allocated blocks: files of 1000 and 24 bytes give 1024. Links are
// neither counted nor followed, and a missing folder gives 0.
std::int64_t RecordingStore::directoryBytes(const std::filesystem::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return 0;
    }
    std::int64_t total = 0;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    // An error during the walk ends it, and the total reached so far is returned.
    for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        if (::lstat(walk->path().c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            total += static_cast<std::int64_t>(status.st_size);
        }
    }
    return total;
}

std::int64_t RecordingStore::onDiskBytes(const Uuid& id) {
    std::lock_guard guard(lock_);
    return directoryBytes(folderURL(id));
}

// Takes no lock itself, since diskInventory does. Plain copies in the spool are not part of the
// sum.
std::int64_t RecordingStore::totalOnDiskBytes() {
    std::int64_t total = 0;
    for (const auto& entry : diskInventory()) {
        total += entry.bytes;
    }
    return total;
}

}  // namespace ruzovired
