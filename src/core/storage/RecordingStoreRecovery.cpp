// Launch recovery: recordings a crash left open are proven frame by frame and finalized, or judged
// for good, under a lock file that keeps a second process away from recordings still running.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "capture/encoding/ADTSStreamTrimmer.h"
#include "storage/AesGcmError.h"
#include "storage/ChannelFileAppend.h"
#include "storage/ChannelFrameReader.h"
#include "storage/ChannelFrames.h"
#include "storage/RecordingBoxOpener.h"
#include "storage/RecordingCodec.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingFolderFiles.h"
#include "storage/RecordingFolderLocks.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"
#include "support/AtomicFile.h"
#include "support/FileCallTrace.h"
#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/PosixWrites.h"

namespace ruzovired {

struct RecordingStore::RecoveryRun {
    StrandedRecoveryReport report;
    Instant at;
    // Fetched by the first recording that needs it; a failure is not asked again within the run.
    std::optional<SymmetricKeyData> key;
    bool keyFailed = false;

    // The run's key, loaded once; throws the deferral when there is none.
    const SymmetricKeyData& keyFrom(RecordingKeyStore& keys, const SystemLog& log);
};

namespace {

constexpr std::string_view kLockFile = ".recovery.lock";
constexpr std::string_view kTailSuffix = ".tail.unrecoverable";
constexpr std::array<RecordingChannel, 2> kChannels{RecordingChannel::me, RecordingChannel::them};

std::string description(int errorNumber) {
    return std::generic_category().message(errorNumber);
}

std::filesystem::path withSuffix(const std::filesystem::path& file, std::string_view suffix) {
    return file.parent_path() / (file.filename().string() + std::string(suffix));
}

// The bytes from the offset to the end of the file.
std::string readFrom(const std::filesystem::path& file, std::uint64_t offset) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen()) {
        throw FileError(errno, "open", file);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got =
            ::pread(fd.get(), buffer, sizeof buffer, static_cast<off_t>(offset + bytes.size()));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileError(errno, "pread", file);
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

void truncateAt(const std::filesystem::path& file, std::uint64_t length,
                const RecordingStore::CutBackOverride& cutBack) {
    const FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.isOpen()) {
        throw FileError(errno, "open", file);
    }
    FileCallTrace::note({.kind = FileCall::Kind::truncate, .path = file, .offset = length});
    if (cutBack) {
        cutBack(fd.get(), length);
    } else if (::ftruncate(fd.get(), static_cast<off_t>(length)) != 0) {
        throw FileError(errno, "ftruncate", file);
    }
    // The recording is finalized with the cut length next: the cut must not come undone after it.
    FileCallTrace::note({.kind = FileCall::Kind::syncFile, .path = file});
    if (::fsync(fd.get()) != 0) {
        throw FileError(errno, "fsync", file);
    }
}

bool isPlainFile(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The name of the n-th tail set aside from a channel: none for the first, then ".1", ".2", ...
std::filesystem::path tailName(const std::filesystem::path& channelFile, int n) {
    return withSuffix(channelFile, n == 0 ? std::string(kTailSuffix) : fmt::format("{}.{}", kTailSuffix, n));
}

bool holdsExactly(const std::filesystem::path& file, const std::string& bytes) {
    try {
        return isPlainFile(file) && readFileIfExists(file) == bytes;
    } catch (const FileError&) {
        return false;
    }
}

// What no whole frame covers at the end of the channel, from the cut to the end of the file (a torn
// last frame with its length field, or a frame the crash cut short), goes beside the channel under
// the first free tail name: a later cut never takes an earlier one's place. A run that ended between
// setting a tail aside and the cut finds its own copy and writes no second one. The channel then
// ends at the cut.
void cutTail(const std::filesystem::path& channelFile, std::uint64_t cutOffset,
             const RecordingStore::CutBackOverride& cutBack) {
    const std::string tail = readFrom(channelFile, cutOffset);
    int n = 0;
    while (entryExists(tailName(channelFile, n)) && !holdsExactly(tailName(channelFile, n), tail)) {
        ++n;
    }
    if (!entryExists(tailName(channelFile, n))) {
        writeFileAtomically(tailName(channelFile, n), tail);
    }
    truncateAt(channelFile, cutOffset, cutBack);
    ChannelFileAppend::forgetFailedCutBack(channelFile);
}

// "<channel>.aenc.unrecoverable"; when an earlier copy already has that name it is kept and this one
// takes the next free ".1", ".2", ...: raw audio set aside is never overwritten.
void setChannelAside(const std::filesystem::path& channelFile) {
    auto target = withSuffix(channelFile, ".unrecoverable");
    for (int n = 1; entryExists(target); ++n) {
        target = withSuffix(channelFile, ".unrecoverable." + std::to_string(n));
    }
    FileCallTrace::note({.kind = FileCall::Kind::rename, .path = channelFile, .target = target});
    if (::rename(channelFile.c_str(), target.c_str()) != 0) {
        throw FileError(errno, "rename", channelFile);
    }
    // The recording is judged without this channel next: it must not be back after a power loss.
    FileCallTrace::note({.kind = FileCall::Kind::syncFolder, .path = channelFile.parent_path()});
    if (const int error = syncFolder(channelFile.parent_path()); error != 0) {
        throw FileError(error, "fsync", channelFile.parent_path());
    }
    ChannelFileAppend::forgetFailedCutBack(channelFile);
}

// A plan that keeps everything: the parser is only asked to walk the audio.
OffsetMap keepEverything() {
    return OffsetMap{{RetainedSegment{0, 0, std::numeric_limits<double>::max()}}, 0};
}

bool isAuthenticationFailure(const AesGcmError& error) {
    return error.kind() == AesGcmError::Kind::authenticationFailure;
}

// Every file of a recording folder that the store replaces whole, through a temporary beside it.
std::vector<std::string> atomicallyWrittenFiles() {
    std::vector<std::string> names{std::string(kRecordingMetaFile), std::string(kRecordingTranscriptFile),
                                   std::string(kRecordingPeopleFile)};
    for (auto channel : kChannels) {
        const std::string channelFile = std::string(rawValue(channel)) + "." +
                                        std::string(encryptedChannelExtension(RecordingCodec::aacLcSpeech));
        names.push_back(channelFile);
        names.push_back(channelFile + std::string(kTailSuffix));
        names.push_back(std::string(rawValue(channel)) + ".env." +
                        std::string(encryptedChannelExtension(RecordingCodec::aacLcSpeech)));
    }
    return names;
}

// ".<channel>.aenc.tail.unrecoverable.<n>.<16 hex digits>.tmp": the temporary of a numbered tail.
bool isNumberedTailTemporary(std::string_view entryName) {
    for (auto channel : kChannels) {
        const std::string numbered =
            fmt::format(".{}.{}{}.", rawValue(channel),
                        encryptedChannelExtension(RecordingCodec::aacLcSpeech), kTailSuffix);
        if (!entryName.starts_with(numbered)) {
            continue;
        }
        const auto rest = entryName.substr(numbered.size());
        const auto digits = rest.substr(0, rest.find('.'));
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
            isAtomicTemporaryName(entryName, numbered.substr(1) + std::string(digits))) {
            return true;
        }
    }
    return false;
}

bool isInterruptedWrite(const std::string& entryName, const std::vector<std::string>& files) {
    return isNumberedTailTemporary(entryName) ||
           std::any_of(files.begin(), files.end(),
                       [&](const std::string& file) { return isAtomicTemporaryName(entryName, file); });
}

bool isPlainFolder(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

RecordingStore::StrandedRecoveryReport RecordingStore::recoverStranded() {
    std::lock_guard guard(lock_);
    if (!acquireRecoveryLock()) {
        return StrandedRecoveryReport{.lockHeldElsewhere = true};
    }
    if (const auto removed = removeInterruptedWritesLocked(); removed > 0) {
        log_.notice(fmt::format("recovery: removed {} temporary file(s) of interrupted writes", removed));
    }
    const auto listing = listLocked(false);
    RecoveryRun run;
    run.at = now_();
    for (const auto& item : listing.items) {
        if (!item.isFinalized && !item.recovery) {
            recoverOneLocked(item.id, run);
        }
    }
    return run.report;
}

bool RecordingStore::acquireRecoveryLock() {
    if (recoveryLockFD_ >= 0) {
        return true;
    }
    const auto file = canonicalRoot_ / kLockFile;
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.isOpen()) {
        throw RecordingStoreError::io("open recovery lock: " + description(errno));
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        // Never unlocked or closed: the lock belongs to this process until it exits.
        recoveryLockFD_ = fd.release();
        return true;
    }
    const int error = errno;
    fd.close();
    if (error == EWOULDBLOCK) {
        return false;
    }
    throw RecordingStoreError::io("lock recovery: " + description(error));
}

std::size_t RecordingStore::removeInterruptedWritesLocked() {
    static const std::vector<std::string> files = atomicallyWrittenFiles();
    std::size_t removed = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator folders(canonicalRoot_, error);
         !error && folders != std::filesystem::directory_iterator(); folders.increment(error)) {
        // Only a folder the store itself would name for a recording (so its lock is the one taken).
        const auto id = Uuid::parse(folders->path().filename().string());
        if (!id || folders->path() != folderURL(*id) || !isPlainFolder(folders->path())) {
            continue;
        }
        auto folderLock = RecordingFolderLocks::acquire(folderURL(*id));
        std::error_code inner;
        for (std::filesystem::directory_iterator entries(folders->path(), inner);
             !inner && entries != std::filesystem::directory_iterator(); entries.increment(inner)) {
            const auto& path = entries->path();
            if (!isInterruptedWrite(path.filename().string(), files) || !isPlainFile(path)) {
                continue;
            }
            FileCallTrace::note({.kind = FileCall::Kind::unlink, .path = path});
            if (::unlink(path.c_str()) == 0) {
                ++removed;
            } else {
                log_.warning(fmt::format("recovery: a temporary of item {} could not be removed ({})",
                                         id->string(), description(errno)));
            }
        }
    }
    return removed;
}

RecordingStore::ChannelProof RecordingStore::provenAudioSeconds(const std::filesystem::path& channelFile,
                                                                RecordingChannel channel, const Uuid& itemId,
                                                                const SymmetricKeyData& key) {
    ADTSStreamTrimmer parser(keepEverything());
    ChannelFrameReader reader(channelFile);
    ChannelProof proof;
    // Each frame is read and opened once, into one buffer, with one cipher context keyed once, and
    // its audio only walked: nothing is copied out.
    std::vector<std::uint8_t> audio;
    RecordingBoxOpener opener(key, itemId, rawValue(channel));
    std::size_t opened = 0;
    // The latest frame that failed to open: whether it is a torn write or a gap shows only once it
    // is known whether another frame follows.
    std::optional<std::uint64_t> damaged;
    bool damagedByAuthentication = false;
    std::uint64_t wholeFramesEnd = 0;
    for (auto frame = reader.nextView(); frame; frame = reader.nextView()) {
        wholeFramesEnd = frame->boxOffset + frame->box.size();
        if (damaged) {
            proof.damagedBoxes.push_back(*std::exchange(damaged, std::nullopt));
        }
        try {
            opener.openInto(frame->box, audio);
        } catch (const AesGcmError& error) {
            damaged = frame->boxOffset;
            damagedByAuthentication = isAuthenticationFailure(error);
            continue;
        }
        ++opened;
        parser.walk(audio);
    }
    if (opened == 0) {
        throw RecordingStoreError::corruptItem("no frame of the channel opens");
    }
    // A last frame that fails authentication after one that opened is a write the crash tore; it
    // is cut off. Any other damaged frame is a gap the rest of the channel plays across.
    if (damaged && damagedByAuthentication) {
        proof.tornLastBox = damaged;
    } else if (damaged) {
        proof.damagedBoxes.push_back(*damaged);
    }
    if (wholeFramesEnd < reader.fileSize()) {
        proof.partialTail = wholeFramesEnd;
    }
    proof.seconds = parser.finish().sourceDuration;
    return proof;
}

namespace {

// A recording that must wait for the next launch, and why (for the log).
struct Deferral {
    std::string reason;
};

[[noreturn]] void deferUnreadable(RecordingChannel channel, const FileError& error) {
    throw Deferral{
        fmt::format("{} could not be read ({})", rawValue(channel), description(error.errorNumber()))};
}

struct ChannelSurvey {
    std::vector<RecordingChannel> examined;  // with bytes on disk
    std::vector<RecordingChannel> framed;    // with at least one complete frame
};

template <class T>
bool contains(const std::vector<T>& values, const T& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

const SymmetricKeyData& RecordingStore::RecoveryRun::keyFrom(RecordingKeyStore& keys, const SystemLog& log) {
    if (!key && !keyFailed) {
        try {
            key = keys.loadKey();
        } catch (const std::exception& error) {
            keyFailed = true;
            log.error(fmt::format("recovery: the store key could not be loaded: {}", error.what()));
        }
    }
    if (!key) {
        throw Deferral{"no store key"};
    }
    return *key;
}

void RecordingStore::recoverOneLocked(const Uuid& id, RecoveryRun& run) {
    auto folderLock = RecordingFolderLocks::acquire(folderURL(id));
    try {
        std::optional<RecordingItem> item;
        try {
            item = loadLocked(id);
        } catch (const RecordingStoreError& error) {
            if (error.kind() == RecordingStoreError::Kind::notFound) {
                return;  // deleted by another store object since the listing
            }
            throw Deferral{"meta.json could not be read again"};
        } catch (const FileError&) {
            throw Deferral{"meta.json could not be read again"};
        }
        if (!item->isFinalized && !item->recovery) {
            judgeStrandedLocked(*item, run);
        }
    } catch (const Deferral& deferral) {
        log_.warning(fmt::format("recovery: deferred item {}: {}", id.string(), deferral.reason));
        ++run.report.deferred;
    }
}

void RecordingStore::judgeStrandedLocked(RecordingItem& item, RecoveryRun& run) {
    reconcileChannelBytesFromDisk(item);
    ChannelSurvey survey;
    for (auto channel : kChannels) {
        if ((channel == RecordingChannel::me ? item.meEncryptedBytes : item.themEncryptedBytes) < 1) {
            continue;
        }
        survey.examined.push_back(channel);
        try {
            if (ChannelFrameReader(channelURL(item.id, channel)).next()) {
                survey.framed.push_back(channel);
            }
        } catch (const FileError& error) {
            deferUnreadable(channel, error);
        }
    }
    if (survey.framed.empty()) {
        return judgeLocked(item, RecoveryOutcome::abandoned, run);
    }
    const auto& key = run.keyFrom(*keys_, log_);
    // Proven under another key every frame would look damaged and the recording would be lost for
    // good; it waits for the key it was sealed with instead.
    if (item.keyFingerprint && !item.keyFingerprint->empty() && *item.keyFingerprint != key.fingerprint()) {
        throw Deferral{"sealed under another key than the keyring's"};
    }
    const auto proofs = proveChannels(item.id, survey.framed, key);
    if (proofs.empty()) {
        return judgeLocked(item, RecoveryOutcome::unuploadable, run);
    }
    finalizeRecoveredLocked(item, survey.examined, proofs, run);
}

std::vector<std::pair<RecordingChannel, RecordingStore::ChannelProof>> RecordingStore::proveChannels(
    const Uuid& id, const std::vector<RecordingChannel>& framed, const SymmetricKeyData& key) {
    std::vector<std::pair<RecordingChannel, ChannelProof>> proofs;
    for (auto channel : framed) {
        try {
            auto proof = provenAudioSeconds(channelURL(id, channel), channel, id, key);
            if (!proof.damagedBoxes.empty()) {
                log_.notice(fmt::format("recovery: item {} channel {} passes over {} damaged frame(s)",
                                        id.string(), rawValue(channel), proof.damagedBoxes.size()));
            }
            proofs.emplace_back(channel, std::move(proof));
        } catch (const FileError& error) {
            deferUnreadable(channel, error);
        } catch (const std::exception& error) {
            log_.notice(fmt::format("recovery: item {} channel {} not proven: {}", id.string(),
                                    rawValue(channel), error.what()));
        }
    }
    return proofs;
}

void RecordingStore::finalizeRecoveredLocked(
    RecordingItem& item, const std::vector<RecordingChannel>& examined,
    const std::vector<std::pair<RecordingChannel, ChannelProof>>& proofs, RecoveryRun& run) {
    double seconds = 0;
    std::vector<RecordingChannel> proven;
    for (const auto& [channel, proof] : proofs) {
        proven.push_back(channel);
        seconds = std::max(seconds, proof.seconds);
    }
    std::vector<RecordingChannel> dropped;
    std::copy_if(examined.begin(), examined.end(), std::back_inserter(dropped),
                 [&](RecordingChannel channel) { return !contains(proven, channel); });
    try {
        for (const auto& [channel, proof] : proofs) {
            // The channel ends with whole frames that open, and counts nothing else.
            const auto cut = proof.tornLastBox
                                 ? std::optional(*proof.tornLastBox - ChannelFrames::kLengthByteCount)
                                 : proof.partialTail;
            if (cut) {
                cutTail(channelURL(item.id, channel), *cut, cutBackOverride_);
            }
        }
        for (auto channel : dropped) {
            setChannelAside(channelURL(item.id, channel));
            (channel == RecordingChannel::me ? item.meEncryptedBytes : item.themEncryptedBytes) = 0;
        }
    } catch (const std::exception& error) {
        throw Deferral{fmt::format("channel files could not be changed: {}", error.what())};
    }
    // A channel an earlier, interrupted run set aside counts as dropped too.
    std::vector<RecordingChannel> droppedNow;
    for (auto channel : kChannels) {
        const auto file = channelURL(item.id, channel);
        if (contains(dropped, channel) ||
            (!entryExists(file) && entryExists(withSuffix(file, ".unrecoverable")))) {
            droppedNow.push_back(channel);
        }
    }
    if (!droppedNow.empty()) {
        item.recoveryDroppedChannels = droppedNow;
    }
    item.recovery = RecoveryOutcome::uploadable;
    item.recoveredAt = run.at;
    try {
        finalizeLocked(item, std::llround(seconds));
    } catch (const std::exception& error) {
        throw Deferral{fmt::format("finalizing failed: {}", error.what())};
    }
    ++run.report.recovered;
}

void RecordingStore::judgeLocked(RecordingItem& item, RecoveryOutcome outcome, RecoveryRun& run) {
    item.recovery = outcome;
    item.recoveredAt = run.at;
    try {
        writeMeta(item);
    } catch (const std::exception& error) {
        throw Deferral{fmt::format("meta.json not written: {}", error.what())};
    }
    ++(outcome == RecoveryOutcome::abandoned ? run.report.abandoned : run.report.unuploadable);
}

}  // namespace ruzovired
