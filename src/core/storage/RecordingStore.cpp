/*
 * Keeps recordings on disk, one folder apiece, with sealed audio and envelopes beside a plain
 * record, meta.json. A write takes the object's lock, then the folder's lock, loads the record
 * afresh, changes it or stores a sealed file, and writes the record back last where it changed.
 * begin must come first, since the other writes load the record it made. finalize closes the
 * recording, after which capture writes throw alreadyFinalized. Because records are re-read from
 * disk on each call, a second store object on the same root works from the same state.
 */
#include "storage/RecordingStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "storage/BackupExclusion.h"
#include "storage/ChannelFileAppend.h"
#include "storage/ChannelFrames.h"
#include "storage/KeyMaterialScan.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingFolderFiles.h"
#include "storage/RecordingFolderLocks.h"
#include "storage/RecordingStoreError.h"
#include "storage/WriteFailure.h"
#include "support/AtomicFile.h"
#include "support/BundleIdentifier.h"
#include "support/ByteViews.h"
#include "support/FileError.h"
#include "support/StrictJson.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

constexpr std::string_view kSpoolFolder = ".spool";

// The file's size, 0 when it is missing or its size cannot be read.
std::int64_t sizeOrZero(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : 0;
}

// "meta.json" whole; nothing when it (or its folder) does not exist.
std::optional<std::string> readMeta(const std::filesystem::path& file) {
    try {
        return readFileIfExists(file);
    } catch (const FileError& error) {
        // ENOTDIR means that something other than a folder sits under the recording's name. It
        // reads as no recording, so listLocked passes over it instead of reporting it corrupt.
        if (error.errorNumber() == ENOTDIR) {
            return std::nullopt;
        }
        throw;
    }
}

// Resolves symbolic links and relative parts into one absolute path. The folder must already
// exist, or this throws.
std::filesystem::path canonicalFolder(const std::filesystem::path& root) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(root, error);
    if (error) {
        throw FileError(error.value(), "realpath", root);
    }
    return canonical;
}

// An existing fingerprint is never replaced, so the key of the first seal stays on record and
// rejectKeyMismatch can hold later seals to it.
void stampFingerprint(RecordingItem& item, const SymmetricKeyData& key) {
    if (!item.keyFingerprint || item.keyFingerprint->empty()) {
        item.keyFingerprint = key.fingerprint();
    }
}

std::string envelopeJson(const ChannelEnvelope& envelope) {
    nlohmann::ordered_json json;
    to_json(json, envelope);
    return strictjson::serialize(json);
}

// Requires item.upload to be set. An existing entry keeps its progress, and a channel without
// bytes gets none: with 900 me bytes, 0 them bytes and no entries yet, only me receives a fresh
// one.
void addChannelUploads(RecordingItem& item) {
    if (item.meEncryptedBytes > 0 && !item.upload->me) {
        item.upload->me = ChannelUpload::fresh();
    }
    if (item.themEncryptedBytes > 0 && !item.upload->them) {
        item.upload->them = ChannelUpload::fresh();
    }
}

}  // namespace

RecordingStore::RecordingStore(std::filesystem::path rootURL, std::shared_ptr<RecordingKeyStore> keys,
                               std::function<Instant()> now)
    : rootURL_(std::move(rootURL)), keys_(std::move(keys)), now_(std::move(now)) {
    // The default argument is an empty function, and calling that would throw as soon as begin or
    // finalizeLocked asked for the time.
    if (!now_) {
        now_ = [] { return std::chrono::system_clock::now(); };
    }
    // Must run before canonicalFolder, which fails on a folder that does not exist.
    createPrivateDirectories(rootURL_);
    BackupExclusion::exclude(rootURL_);
    canonicalRoot_ = canonicalFolder(rootURL_);
}

std::filesystem::path RecordingStore::defaultRoot() {
    auto data = xdg::dataHome();
    if (!data) {
        throw FileError(ENOENT, "locate the data folder", "$XDG_DATA_HOME");
    }
    createPrivateDirectories(*data);
    return *data / kBundleIdentifier / "recordings";
}

void RecordingStore::appendChannel(RecordingChannel channel, const Uuid& itemId,
                                   std::span<const std::uint8_t> compressedAudio) {
    writeChannelAudio(channel, itemId, compressedAudio, ChannelWrite::append);
}

void RecordingStore::writeChannel(RecordingChannel channel, const Uuid& itemId,
                                  std::span<const std::uint8_t> compressedAudio) {
    writeChannelAudio(channel, itemId, compressedAudio, ChannelWrite::replace);
}

// Whatever can refuse the write (empty audio, a missing or finalized record, another key) runs
// before storeFrame, so a refusal leaves the channel file untouched.
void RecordingStore::writeChannelAudio(RecordingChannel channel, const Uuid& itemId,
                                       std::span<const std::uint8_t> audio, ChannelWrite mode) {
    std::lock_guard guard(lock_);
    if (audio.empty()) {
        throw RecordingStoreError::emptyRecording("writeChannel refused empty plaintext for " +
                                                  itemId.string());
    }
    // Taken after lock_, the same order as in the other writers. Reversing it in one place could
    // leave two threads waiting for each other.
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    auto item = loadForCaptureLocked(itemId);
    const auto key = sealingKeyFor(item);
    const auto file = channelURL(itemId, channel);
    storeFrame(file, ChannelFrames::sealedFrame(audio, key, itemId, rawValue(channel)), mode);
    (channel == RecordingChannel::me ? item.meEncryptedBytes : item.themEncryptedBytes) = sizeOrZero(file);
    stampFingerprint(item, key);
    // Here a failed record write reaches the caller. Repeating the call is harmless, because the
    // file again becomes a single frame.
    if (mode == ChannelWrite::replace) {
        writeMeta(item);
        return;
    }
    // The frame is already in the file, so throwing would invite the caller to append the same
    // audio twice. The count recovers because it is taken from the file's size, not added up: if
    // the record stopped at 500 bytes and the file has 800, a further 200-byte frame records 1000.
    try {
        writeMeta(item);
    } catch (const std::exception& error) {
        log_.error(fmt::format("store: frame appended but meta not written (disk full: {})",
                               WriteFailure::isDiskFull(error)));
    }
}

void RecordingStore::storeFrame(const std::filesystem::path& file, std::span<const std::uint8_t> frame,
                                ChannelWrite mode) {
    if (mode == ChannelWrite::replace) {
        // A remembered cut-back concerns the old contents, which are about to be replaced whole.
        ChannelFileAppend::forgetFailedCutBack(file);
        writeFileAtomically(file, asText(frame));
        return;
    }
    ChannelFileAppend::appendFrame(file, frame, {frameWriteOverride_, cutBackOverride_});
}

void RecordingStore::writeEnvelope(const ChannelEnvelope& envelope, RecordingChannel channel,
                                   const Uuid& itemId) {
    std::lock_guard guard(lock_);
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    auto item = loadForCaptureLocked(itemId);
    const auto key = sealingKeyFor(item);
    // Gives the envelope a role of its own: "me.env" for the me channel, whose audio frames are
    // sealed with "me".
    const auto role = std::string(rawValue(channel)) + ".env";
    const auto box = RecordingCrypto::seal(asBytes(envelopeJson(envelope)), key, itemId, role);
    writeFileAtomically(envelopeURL(itemId, channel), asText(box));
    // The record notes nothing else about an envelope, so it is rewritten only when this is the
    // recording's first seal and the key's fingerprint has to be kept.
    if (!hasFingerprint(item)) {
        stampFingerprint(item, key);
        writeMeta(item);
    }
}

// The folder lock spans load, change and write. Without it, an append through another store object
// could land in between and have its byte count overwritten by the older record.
void RecordingStore::writeMeFill(const ChannelFill& fill, const Uuid& itemId) {
    std::lock_guard guard(lock_);
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    auto item = loadForCaptureLocked(itemId);
    item.meFill = fill;
    writeMeta(item);
}

// Replaces the pauses of the given channel only; the other channel's go back as they were loaded.
void RecordingStore::writePauses(const ChannelPauses& pauses, RecordingChannel channel, const Uuid& itemId) {
    std::lock_guard guard(lock_);
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    auto item = loadForCaptureLocked(itemId);
    (channel == RecordingChannel::me ? item.mePauses : item.themPauses) = pauses;
    writeMeta(item);
}

Uuid RecordingStore::finalize(const Uuid& itemId, std::int64_t durationSeconds) {
    std::lock_guard guard(lock_);
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    auto item = loadLocked(itemId);
    // Loading with loadLocked, which accepts finalized records, lets a repeated call return the
    // first upload id; its durationSeconds is then ignored. A finalized record that has no upload
    // id goes on to finalizeLocked and gets one.
    if (item.isFinalized && item.uploadId) {
        return *item.uploadId;
    }
    return finalizeLocked(item, durationSeconds);
}

RecordingItem RecordingStore::begin(std::string meetingExternalId, std::optional<std::string> meetingTitle) {
    std::lock_guard guard(lock_);
    RecordingItem item{.id = Uuid::random(),
                       .meetingExternalId = std::move(meetingExternalId),
                       .meetingTitle = std::move(meetingTitle),
                       .createdAt = now_()};
    auto folderLock = RecordingFolderLocks::acquire(folderURL(item.id));
    // writeMeta needs the folder. If that write throws, the folder stays behind without a record,
    // loads as notFound and is left out of listings.
    createPrivateDirectories(folderURL(item.id));
    writeMeta(item);
    return item;
}

// Takes no folder lock: writeMeta replaces the record atomically, so a reader meets either the old
// text or the new one, not a mixture.
RecordingItem RecordingStore::item(const Uuid& id) {
    std::lock_guard guard(lock_);
    return loadLocked(id);
}

RecordingStore::ListResult RecordingStore::list() {
    std::lock_guard guard(lock_);
    return listLocked(false);
}

RecordingStore::ListResult RecordingStore::listReadable() {
    std::lock_guard guard(lock_);
    return listLocked(true);
}

void RecordingStore::deleteItem(const Uuid& id) {
    std::lock_guard guard(lock_);
    const auto folder = folderURL(id);
    auto folderLock = RecordingFolderLocks::acquire(folder);
    // Plain copies go first. If one cannot be removed this throws while the folder is still there,
    // so the deletion can be tried again.
    deleteStagedCopiesLocked(id);
    struct stat status {};
    // lstat looks at the entry itself, so even a link whose target is gone counts as present and
    // gets removed. ENOENT ends in success, with the staged copies already dealt with.
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw FileError(errno, "lstat", folder);
    }
    // remove_all removes a symbolic link itself and never descends through one.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) {
        throw FileError(error.value(), "remove", folder);
    }
    // Reached only once the folder is gone, when nothing is left for a remembered cut-back to
    // apply to.
    ChannelFileAppend::forgetFailedCutBack(channelURL(id, RecordingChannel::me));
    ChannelFileAppend::forgetFailedCutBack(channelURL(id, RecordingChannel::them));
}

void RecordingStore::maintain() {
    std::lock_guard guard(lock_);
    BackupExclusion::exclude(rootURL_);
}

Uuid RecordingStore::beginRecording(const std::string& meetingExternalId,
                                    const std::optional<std::string>& meetingTitle) {
    return begin(meetingExternalId, meetingTitle).id;
}

void RecordingStore::deleteRecording(const Uuid& id) {
    deleteItem(id);
}

void RecordingStore::rejectKeyMismatch(const RecordingItem& item, const SymmetricKeyData& key) {
    // Letting an unstamped record pass is what allows the first seal; stampFingerprint then ties
    // the record to that key.
    if (!hasFingerprint(item)) {
        return;
    }
    const auto current = key.fingerprint();
    if (*item.keyFingerprint != current) {
        throw RecordingStoreError::keyMismatch("item " + item.id.string() + " sealed with " +
                                               *item.keyFingerprint + "; Keychain has " + current);
    }
}

bool RecordingStore::directoryContainsKeyMaterial(const std::filesystem::path& root,
                                                  const SymmetricKeyData& key) {
    return KeyMaterialScan::folderContains(root, key.bytes());
}

// Taking lock_ keeps a hook from changing under a frame write, since appendChannel holds the lock
// for its whole run. The other setters follow the same rule.
void RecordingStore::setFrameWriteOverride(FrameWriteOverride hook) {
    std::lock_guard guard(lock_);
    frameWriteOverride_ = std::move(hook);
}

void RecordingStore::setMetaWriteOverride(MetaWriteOverride hook) {
    std::lock_guard guard(lock_);
    metaWriteOverride_ = std::move(hook);
}

void RecordingStore::setCutBackOverride(CutBackOverride hook) {
    std::lock_guard guard(lock_);
    cutBackOverride_ = std::move(hook);
}

void RecordingStore::setBeforePublish(std::function<void()> hook) {
    std::lock_guard guard(lock_);
    beforePublish_ = std::move(hook);
}

// Tells apart the failures that listLocked sorts by: a missing record is notFound, one that does
// not decode or carries another id is corruptItem, and a read error passes through as FileError.
RecordingItem RecordingStore::loadLocked(const Uuid& id) {
    auto text = readMeta(folderURL(id) / kRecordingMetaFile);
    if (!text) {
        throw RecordingStoreError::notFound(id.string());
    }
    std::optional<RecordingItem> item;
    try {
        item = RecordingItem::fromJson(*text);
    } catch (const strictjson::DecodingError&) {
        throw RecordingStoreError::corruptItem(id.string());
    }
    // A record copied into another recording's folder would make every writer act on the wrong
    // recording: it belongs to neither folder.
    if (item->id != id) {
        throw RecordingStoreError::corruptItem(id.string());
    }
    // The transcript's size on disk overrides the stored count, in memory only; it reaches
    // meta.json with the next writeMeta. Channel counts stay as stored.
    reconcileTranscriptBytesFromDisk(*item);
    return std::move(*item);
}

// The caller must keep both locks until its own write is done, or another store object could
// finalize the recording between this check and that write.
RecordingItem RecordingStore::loadForCaptureLocked(const Uuid& id) {
    auto item = loadLocked(id);
    if (item.isFinalized) {
        throw RecordingStoreError::alreadyFinalized(id.string());
    }
    return item;
}

// Can make a new key when none exists. If the record already carries a fingerprint, the check then
// refuses that new key, so one recording does not end up sealed under two.
SymmetricKeyData RecordingStore::sealingKeyFor(const RecordingItem& item) {
    auto key = keys_->loadOrCreateKey();
    rejectKeyMismatch(item, key);
    return key;
}

void RecordingStore::writeMeta(const RecordingItem& item) {
    // Serialized before the file is touched, so an encoding error leaves the old record in place.
    const auto bytes = item.toJson();
    const auto file = folderURL(item.id) / kRecordingMetaFile;
    // An installed hook takes the place of the write; nothing reaches the disk unless the hook
    // puts it there.
    if (metaWriteOverride_) {
        metaWriteOverride_(bytes, file);
        return;
    }
    writeFileAtomically(file, bytes);
}

void RecordingStore::reconcileTranscriptBytesFromDisk(RecordingItem& item) const {
    item.transcriptEncryptedBytes = sizeOrZero(folderURL(item.id) / kRecordingTranscriptFile);
}

void RecordingStore::reconcileChannelBytesFromDisk(RecordingItem& item) const {
    item.meEncryptedBytes = sizeOrZero(channelURL(item.id, RecordingChannel::me));
    item.themEncryptedBytes = sizeOrZero(channelURL(item.id, RecordingChannel::them));
}

// Changes the item in memory and writes once at the end. If that write fails, the record on disk
// is still open and finalize can be called again, drawing a new upload id if none was stored.
Uuid RecordingStore::finalizeLocked(RecordingItem& item, std::int64_t durationSeconds) {
    // Comes first because appendChannel may have left the counts behind the files, and both the
    // empty check and addChannelUploads go by them. A missing file counts as 0.
    reconcileChannelBytesFromDisk(item);
    if (!item.hasAnyChannel()) {
        throw RecordingStoreError::emptyRecording(item.id.string());
    }
    if (!item.uploadId) {
        item.uploadId = Uuid::random();
    }
    item.durationSeconds = durationSeconds;
    item.finalizedAt = now_();
    item.isFinalized = true;
    // addChannelUploads dereferences upload, so it has to exist by then; an upload state already
    // present is kept.
    if (!item.upload) {
        item.upload = UploadState{};
    }
    addChannelUploads(item);
    writeMeta(item);
    return *item.uploadId;
}

RecordingStore::ListResult RecordingStore::listLocked(bool strict) {
    std::error_code error;
    std::filesystem::directory_iterator entries(canonicalRoot_, error);
    ListResult result;
    // Failures to open the root and to step to the next entry both end up in error and stop the
    // loop, so the one check after it covers both.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const auto name = entries->path().filename().string();
        const auto id = Uuid::parse(name);
        if (name.starts_with(".") || !id) {
            continue;
        }
        try {
            result.items.push_back(loadLocked(*id));
        } catch (const RecordingStoreError& failure) {
            // notFound is dropped silently, as no folder lock is held here and a recording may be
            // deleted through another store object during the walk.
            if (failure.kind() == RecordingStoreError::Kind::corruptItem) {
                result.corruptItemIds.push_back(*id);
            } else if (failure.kind() != RecordingStoreError::Kind::notFound) {
                throw;
            }
        } catch (const FileError& failure) {
            log_.error(fmt::format(
                "store: listing passed over a recording whose meta.json cannot be read (item {}): {}",
                id->string(), std::generic_category().message(failure.errorNumber())));
            result.corruptItemIds.push_back(*id);
        }
    }
    // Without strict, even the items read before the failure are discarded, so a partial listing
    // is not mistaken for the whole.
    if (error) {
        if (strict) {
            throw RecordingStoreError::io("the recordings folder could not be read");
        }
        return {};
    }
    // Directory order is unspecified, hence the sort. Stored dates have whole seconds, so
    // recordings begun close together can tie; a stable sort keeps those in the order met.
    std::stable_sort(
        result.items.begin(), result.items.end(),
        [](const RecordingItem& a, const RecordingItem& b) { return a.createdAt > b.createdAt; });
    return result;
}

void RecordingStore::deleteStagedCopiesLocked(const Uuid& id) {
    for (auto channel : {RecordingChannel::me, RecordingChannel::them}) {
        const auto copy = spoolURL(id, channel);
        struct stat status {};
        if (::lstat(copy.c_str(), &status) != 0) {
            continue;
        }
        // ENOENT means the copy vanished after lstat saw it, which is the wanted result. Any other
        // failure throws and so stops deleteItem before it touches the folder.
        if (::unlink(copy.c_str()) != 0 && errno != ENOENT) {
            throw RecordingStoreError::io("could not remove the decrypted copy of " +
                                          std::string(rawValue(channel)) + " for " + id.string() +
                                          " — the recording was NOT deleted");
        }
    }
}

// Starts from canonicalRoot_ because folder locks and failed cut-backs are looked up by path: two
// spellings of one folder would otherwise get two separate locks.
std::filesystem::path RecordingStore::folderURL(const Uuid& id) const {
    return canonicalRoot_ / id.string();
}

// The extension is taken from aacLcSpeech and not from the item's codec field, so the path follows
// from id and channel without loading the record.
std::filesystem::path RecordingStore::channelURL(const Uuid& id, RecordingChannel channel) const {
    return folderURL(id) / (std::string(rawValue(channel)) + "." +
                            std::string(encryptedChannelExtension(RecordingCodec::aacLcSpeech)));
}

std::filesystem::path RecordingStore::envelopeURL(const Uuid& id, RecordingChannel channel) const {
    return folderURL(id) / (std::string(rawValue(channel)) + ".env." +
                            std::string(encryptedChannelExtension(RecordingCodec::aacLcSpeech)));
}

// Copies of all recordings share one folder outside the recordings' own, so removing a recording's
// folder does not remove them and deleteItem has to do so separately. The id and channel in the
// name keep them apart.
std::filesystem::path RecordingStore::spoolURL(const Uuid& id, RecordingChannel channel) const {
    return canonicalRoot_ / kSpoolFolder /
           (id.string() + "-" + std::string(rawValue(channel)) + "." +
            std::string(fileExtension(RecordingCodec::aacLcSpeech)));
}

}  // namespace ruzovired
