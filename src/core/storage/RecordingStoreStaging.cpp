// Upload staging, the plain copies in the spool, whole-channel reads and the upload-side setters.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "capture/encoding/ADTSStreamError.h"
#include "capture/encoding/ADTSStreamTrimmer.h"
#include "storage/AesGcmError.h"
#include "storage/BackupExclusion.h"
#include "storage/ChannelFrameReader.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingFolderFiles.h"
#include "storage/RecordingFolderLocks.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"
#include "support/AtomicFile.h"
#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/PosixWrites.h"

namespace ruzovired {
namespace {

// Decrypts a channel's sealed frames, either into a plain spool copy for upload or straight to a
// caller, and makes the upload-side changes to a recording's metadata. Staging opens the source
// under the store's lock, decrypts into a temporary file without it, renames that file into place,
// then takes the lock again to check that the recording may still be sent. Direct reads hold the
// lock throughout. The setters each hand a small change to updateItem, which loads, changes and
// saves the metadata under both locks.
constexpr mode_t kSpoolFolderMode = 0700;
constexpr mode_t kSpoolFileMode = 0600;

std::string errnoText(int error) {
    return std::system_category().message(error);
}

std::string channelText(RecordingChannel channel) {
    return std::string(rawValue(channel));
}

// A temporary spool file being written: removed unless it was published.
class SpoolTemporary {
  public:
    // Takes over the descriptor, which the FileDescriptor member closes if close() was not called.
    SpoolTemporary(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~SpoolTemporary() {
        if (!published_) {
            ::unlink(path_.c_str());
        }
    }
    // A copy would unlink the same path a second time, even after the other object had published
    // it.
    SpoolTemporary(const SpoolTemporary&) = delete;
    SpoolTemporary& operator=(const SpoolTemporary&) = delete;

    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }
    // Closes the descriptor; the error number of a failed close, 0 otherwise.
    int close() { return fd_.close() == 0 ? 0 : errno; }
    // To be called once the rename has succeeded, when the temporary name no longer belongs to
    // this object.
    void markPublished() { published_ = true; }

  private:
    std::filesystem::path path_;
    FileDescriptor fd_;
    bool published_ = false;
};

// The spool holds decrypted audio: its folder is the owner's alone, whatever made it earlier.
void prepareSpoolFolder(const std::filesystem::path& folder) {
    createPrivateDirectories(folder, kSpoolFolderMode);
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        throw FileError(errno, "lstat", folder);
    }
    // Only a real folder is changed, because chmod would follow a link. A folder found at 0755
    // differs from 0700 and is tightened; one already at 0700 is left alone.
    if (S_ISDIR(status.st_mode) && (status.st_mode & 07777) != kSpoolFolderMode &&
        ::chmod(folder.c_str(), kSpoolFolderMode) != 0) {
        throw FileError(errno, "chmod", folder);
    }
    BackupExclusion::exclude(folder);
}

// Opens every frame from `first` on and hands each plaintext to `sink`, in file order. A frame that
// does not open is a gap: `onGap` hears of it and the next frame follows, so that one damaged frame
// never costs the rest of the channel. corruptItem when no frame opens.
template <class Sink, class Gap>
void openFrames(ChannelFrameReader& reader, ChannelFrameReader::Frame first, const SymmetricKeyData& key,
                const Uuid& id, RecordingChannel channel, Sink&& sink, Gap&& onGap) {
    std::optional<ChannelFrameReader::Frame> frame = std::move(first);
    std::optional<AesGcmError> lastFailure;
    bool opened = false;
    for (; frame; frame = reader.next()) {
        std::vector<std::uint8_t> plain;
        try {
            plain = RecordingCrypto::open(frame->box, key, id, rawValue(channel));
        } catch (const AesGcmError& error) {
            // Kept so that the final error can give a reason if no frame opens at all.
            lastFailure = error;
            onGap();
            continue;
        }
        opened = true;
        // Called outside the try block, so an exception from the sink ends the read instead of
        // passing for a damaged frame.
        sink(std::span<const std::uint8_t>(plain));
    }
    // With three frames and the second damaged, the sink gets the first and third, onGap runs once
    // and nothing is thrown. With all three damaged, onGap runs three times and then this throws.
    if (!opened && lastFailure) {
        throw RecordingStoreError::corruptItem("decrypt " + channelText(channel) + " for " + id.string() +
                                               ": " + lastFailure->what());
    }
}

// Pulled out of the loop so that a channel without one complete record fails before any spool file
// is created.
ChannelFrameReader::Frame firstFrame(ChannelFrameReader& reader, const Uuid& id, RecordingChannel channel) {
    auto frame = reader.next();
    if (!frame) {
        throw RecordingStoreError::corruptItem("no complete record in " + channelText(channel) + " for " +
                                               id.string());
    }
    return std::move(*frame);
}

// One line for the whole channel with the number of gaps, rather than one per damaged frame.
void logGaps(const SystemLog& log, std::size_t gaps, RecordingChannel channel, const Uuid& id) {
    if (gaps > 0) {
        log.error(fmt::format("store: {} damaged frame(s) of {} for {} passed over", gaps,
                              channelText(channel), id.string()));
    }
}

struct PlainCopy {
    // Bytes written to the copy, so after trimming when there is a map.
    std::int64_t byteCount;
    // What the trimmer reports at the end; unset when the audio went through whole.
    std::optional<OffsetMap> appliedMap;
    // Frames that did not open and were passed over.
    std::size_t gaps = 0;
};

// Opens every frame into the temporary file, through a trimmer when there is a map, and flushes and
// closes it.
PlainCopy writePlainCopy(SpoolTemporary& temporary, ChannelFrameReader& reader,
                         ChannelFrameReader::Frame first, const SymmetricKeyData& key, const Uuid& id,
                         RecordingChannel channel, const std::optional<OffsetMap>& map) {
    // Takes the error number as an argument, so it is read before the formatting below can change
    // errno.
    const auto failure = [&](std::string_view what, int error) {
        return RecordingStoreError::io(
            fmt::format("{} {} for {}: {}", what, channelText(channel), id.string(), errnoText(error)));
    };
    std::optional<ADTSStreamTrimmer> trimmer;
    if (map) {
        trimmer.emplace(*map);
    }
    PlainCopy copy{0, std::nullopt};
    const auto write = [&](std::span<const std::uint8_t> plain) {
        // Declared outside the branch because the span is pointed at it and must stay valid until
        // the write is done.
        std::vector<std::uint8_t> kept;
        if (trimmer) {
            kept = trimmer->feed(plain);
            plain = kept;
        }
        if (const int error = writeAll(temporary.fd(), plain)) {
            throw failure("write", error);
        }
        copy.byteCount += static_cast<std::int64_t>(plain.size());
    };
    openFrames(reader, std::move(first), key, id, channel, write, [&] {
        // The plan's times count the lost frame's audio: past the gap it would cut in the wrong
        // places, so the channel goes untrimmed instead.
        if (trimmer) {
            throw ADTSStreamError::malformed("a damaged frame leaves a gap the trimming plan does not know");
        }
        ++copy.gaps;
    });
    if (trimmer) {
        // Asked for only after the last frame has been fed; this map, not the requested one, is
        // handed back to the caller.
        copy.appliedMap = trimmer->finish();
    }
    // Flushed before the caller renames it, so that a crash does not leave the published name on a
    // copy whose data never reached the disk.
    if (::fsync(temporary.fd()) != 0) {
        throw failure("sync", errno);
    }
    // Closing can still report a failed write, so its result counts as part of the sync.
    if (const int error = temporary.close()) {
        throw failure("sync", error);
    }
    return copy;
}

}  // namespace

// Tries with the map first, and starts again without it if the trimmer gives up or a damaged frame
// leaves a gap. The second try reads the channel from the start into a new temporary file, the
// first having removed its own. Other errors are not retried. A result without a map tells the
// caller that the audio is untrimmed.
RecordingStore::StagedChannel RecordingStore::stageChannelForUpload(RecordingChannel channel,
                                                                    const Uuid& itemId,
                                                                    std::optional<OffsetMap> applying) {
    if (applying) {
        try {
            return stageOnce(channel, itemId, applying);
        } catch (const ADTSStreamError&) {
            // Audio the trimmer cannot parse is sent whole rather than not at all.
        }
    }
    return stageOnce(channel, itemId, std::nullopt);
}

// Makes one attempt, from opening the source to publishing the copy. Until the rename, any
// exception lets SpoolTemporary remove the unfinished plain file.
RecordingStore::StagedChannel RecordingStore::stageOnce(RecordingChannel channel, const Uuid& itemId,
                                                        const std::optional<OffsetMap>& map) {
    // These outlive the locked block below, so that the long decryption can run without holding up
    // other users of the store.
    std::optional<SymmetricKeyData> key;
    std::unique_ptr<ChannelFrameReader> reader;
    std::function<void()> beforePublish;
    {
        std::lock_guard guard(lock_);
        key = keys_->loadKey();
        rejectKeyMismatch(loadLocked(itemId), *key);
        const auto file = channelURL(itemId, channel);
        if (!entryExists(file)) {
            throw RecordingStoreError::notFound(file.filename().string());
        }
        // The file's length is fixed here: frames appended after the lock goes are not read.
        reader = std::make_unique<ChannelFrameReader>(file);
        // Copied under the lock, because it is called later when the lock is not held.
        beforePublish = beforePublish_;
    }
    auto first = firstFrame(*reader, itemId, channel);

    const auto target = spoolURL(itemId, channel);
    prepareSpoolFolder(target.parent_path());
    // The random suffix keeps two stagings of one channel apart. Staying in the target's folder
    // keeps the rename within one file system, where it replaces the old copy in a single step.
    const auto temporaryPath = target.string() + "." + Uuid::random().string();
    // O_EXCL makes the call fail if the name already exists, even as a link, instead of writing
    // into it.
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kSpoolFileMode);
    if (fd < 0) {
        throw RecordingStoreError::io("could not create spool file for " + itemId.string());
    }
    SpoolTemporary temporary(temporaryPath, fd);
    // The umask may only narrow the mode, but the copy must be exactly the owner's.
    if (::fchmod(fd, kSpoolFileMode) != 0) {
        throw FileError(errno, "fchmod", temporary.path());
    }

    auto [byteCount, appliedMap, gaps] =
        writePlainCopy(temporary, *reader, std::move(first), *key, itemId, channel, map);
    logGaps(log_, gaps, channel, itemId);
    if (beforePublish) {
        beforePublish();
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        throw RecordingStoreError::io("stage " + channelText(channel) + " for " + itemId.string() + ": " +
                                      errnoText(error));
    }
    temporary.markPublished();
    // Best effort: the copy is whole either way.
    syncFolder(target.parent_path());

    // The recording may have been deleted or discarded while the lock was free, and a purge in
    // that time could not have seen the copy just renamed into place. The check therefore comes
    // after the rename, and a copy that is no longer wanted is taken back here.
    std::lock_guard guard(lock_);
    if (!stillStageableLocked(itemId)) {
        // A copy that is already gone is the wanted result, so only other failures are logged.
        if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
            log_.error(fmt::format("store: a staged copy for a deleted item would not go (item {})",
                                   itemId.string()));
        }
        throw RecordingStoreError::notFound("recording deleted while staging, or discarded");
    }
    return StagedChannel{target, byteCount, std::move(appliedMap)};
}

// The caller holds the store's lock. Metadata that cannot be loaded counts as a deleted recording,
// so the answer is no rather than an exception.
bool RecordingStore::stillStageableLocked(const Uuid& itemId) {
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    try {
        return !loadLocked(itemId).discardedAt.has_value();
    } catch (const std::exception&) {
        return false;
    }
}

// The result of unlink is ignored, so discarding a copy that was not staged does nothing.
void RecordingStore::discardStaged(RecordingChannel channel, const Uuid& itemId) {
    std::lock_guard guard(lock_);
    ::unlink(spoolURL(itemId, channel).c_str());
}

// Empties the spool, including temporary files left by an interrupted staging. It does not tell
// those from the file of a staging under way, whose rename would then fail, so it belongs before
// staging begins.
void RecordingStore::sweepSpool() {
    std::lock_guard guard(lock_);
    const auto folder = canonicalRoot_ / ".spool";
    // A link in place of the folder is not opened, so nothing behind it is swept; a missing folder
    // simply ends the sweep.
    FileDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened.isOpen()) {
        return;
    }
    DIR* entries = ::fdopendir(opened.get());
    if (entries == nullptr) {
        return;
    }
    // The listing owns the descriptor from here; closedir closes it.
    const int folderFD = opened.release();
    // By name: a sender still reading a copy it holds open keeps its data until it closes it.
    std::vector<std::string> names;
    // Names are collected first, so that the directory does not change while it is being read.
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    for (const auto& name : names) {
        // Without AT_REMOVEDIR a directory is refused with EISDIR on Linux, and its whole tree is
        // removed instead. Other failures are passed over and the sweep goes on.
        if (::unlinkat(folderFD, name.c_str(), 0) != 0 && errno == EISDIR) {
            std::error_code ignored;
            std::filesystem::remove_all(folder / name, ignored);
        }
    }
    ::closedir(entries);
}

// Holds the whole channel in memory; readChannelInto hands it over frame by frame instead.
std::vector<std::uint8_t> RecordingStore::readChannel(RecordingChannel channel, const Uuid& itemId) {
    std::vector<std::uint8_t> audio;
    readChannelInto(channel, itemId, [&](std::span<const std::uint8_t> plain) {
        audio.insert(audio.end(), plain.begin(), plain.end());
    });
    return audio;
}

// The sink runs with the store's lock held, so a slow one keeps other threads out of the store. If
// corruptItem is thrown, the sink has received nothing, because it means that no frame opened.
void RecordingStore::readChannelInto(RecordingChannel channel, const Uuid& itemId,
                                     const std::function<void(std::span<const std::uint8_t>)>& sink) {
    std::lock_guard guard(lock_);
    const auto key = keys_->loadKey();
    rejectKeyMismatch(loadLocked(itemId), key);
    const auto file = channelURL(itemId, channel);
    if (!entryExists(file)) {
        throw RecordingStoreError::notFound(file.filename().string());
    }
    ChannelFrameReader reader(file);
    std::size_t gaps = 0;
    openFrames(reader, firstFrame(reader, itemId, channel), key, itemId, channel, sink, [&] { ++gaps; });
    logGaps(log_, gaps, channel, itemId);
}

// Load, change and save form one step under both locks, so two updates cannot overwrite each
// other's fields. The change works on a loaded copy: if it returns false or throws, the stored
// metadata stays as it was.
bool RecordingStore::updateItem(const Uuid& itemId, const std::function<bool(RecordingItem&)>& change) {
    std::lock_guard guard(lock_);
    auto folderLock = RecordingFolderLocks::acquire(folderURL(itemId));
    auto item = loadLocked(itemId);
    if (!change(item)) {
        return false;
    }
    writeMeta(item);
    return true;
}

namespace {

// Meant for use inside an updateItem change, where the exception comes before the metadata is
// written.
void requireFinalized(const RecordingItem& item, std::string_view operation) {
    if (!item.isFinalized) {
        throw RecordingStoreError::invalidState(std::string(operation) +
                                                " before finalize: " + item.id.string());
    }
}

}  // namespace

void RecordingStore::setUploadState(const UploadState& state, const Uuid& itemId) {
    updateItem(itemId, [&](RecordingItem& item) {
        item.upload = state;
        return true;
    });
}

void RecordingStore::setChannelTrim(const ChannelTrimStats& stats, const Uuid& itemId) {
    updateItem(itemId, [&](RecordingItem& item) {
        const auto channel = fromRawValue<RecordingChannel>(stats.channel);
        // An unknown channel name is refused before either channel's figures are touched.
        if (!channel) {
            throw RecordingStoreError::invalidState("trim stats for unknown channel " + stats.channel);
        }
        (*channel == RecordingChannel::me ? item.meTrim : item.themTrim) = stats;
        return true;
    });
}

void RecordingStore::setRole(RecordingRole role, const Uuid& itemId) {
    updateItem(itemId, [&](RecordingItem& item) {
        item.role = role;
        return true;
    });
}

void RecordingStore::setSendBlocked(const std::optional<SendBlock>& block, const Uuid& itemId) {
    updateItem(itemId, [&](RecordingItem& item) {
        const auto& stored = item.sendBlocked;
        // Only the reasons are compared. A new block with the stored reason leaves the first one
        // in place, whatever else differs; another reason replaces it, and an empty argument
        // clears it.
        const bool sameReason = stored && block && stored->reason == block->reason;
        if ((!stored && !block) || sameReason) {
            return false;
        }
        item.sendBlocked = block;
        return true;
    });
}

void RecordingStore::setReportState(const AvailabilityReportState& state, const Uuid& itemId) {
    updateItem(itemId, [&](RecordingItem& item) {
        item.report = state;
        return true;
    });
}

// The three values are saved in one metadata write, so they cannot be stored half changed. Passing
// no attendee hash clears the old one.
void RecordingStore::bindAuthorization(const Uuid& itemId, std::string authorizationId, std::string meetingId,
                                       std::optional<std::string> attendeeSetHash) {
    updateItem(itemId, [&](RecordingItem& item) {
        // Moving out of the parameters works because updateItem runs the change just once.
        item.authorizationId = std::move(authorizationId);
        item.meetingId = std::move(meetingId);
        item.attendeeSetHash = std::move(attendeeSetHash);
        return true;
    });
}

// Applies only to a finalized recording with a meeting whose upload has ended in the terminal
// phase; otherwise it returns false and saves nothing. Upload fields not reset below keep their
// values.
bool RecordingStore::rearmUploadForRetry(const Uuid& itemId) {
    return updateItem(itemId, [](RecordingItem& item) {
        if (!item.isFinalized || !item.meetingId || !item.upload ||
            item.upload->phase != UploadPhase::terminal) {
            return false;
        }
        auto& upload = *item.upload;
        upload.phase = UploadPhase::pending;
        upload.attempt = 0;
        upload.healAttempts.reset();
        upload.lastError.reset();
        upload.notBefore.reset();
        return true;
    });
}

bool RecordingStore::rearmParkedForRetry(const Uuid& itemId) {
    return updateItem(itemId, [](RecordingItem& item) {
        if (!item.isFinalized || !item.meetingId || !item.isRetryableParked() || !item.report) {
            return false;
        }
        // Builds a fresh state that carries over only the last report time, so the attempts start
        // again at 0 and the remaining fields return to their defaults.
        item.report = AvailabilityReportState{.lastReportedAt = item.report->lastReportedAt, .attempts = 0};
        return true;
    });
}

void RecordingStore::markRemintRefused(const Uuid& itemId, Instant at) {
    updateItem(itemId, [&](RecordingItem& item) {
        requireFinalized(item, "markRemintRefused");
        item.remintRefusedAt = at;
        return true;
    });
}

// Sets the flag that writeTranscript requires before it accepts a transcript.
void RecordingStore::markIngestSucceeded(const Uuid& itemId) {
    updateItem(itemId, [](RecordingItem& item) {
        requireFinalized(item, "markIngest");
        item.ingestSucceeded = true;
        return true;
    });
}

void RecordingStore::markNotesAnnounced(const Uuid& itemId, Instant at,
                                        std::optional<std::int64_t> followUps) {
    updateItem(itemId, [&](RecordingItem& item) {
        requireFinalized(item, "markNotesAnnounced");
        item.notesAnnouncedAt = at;
        // Without a count the earlier one stays, while a count of 0 is stored as given.
        if (followUps) {
            item.notesFollowUps = followUps;
        }
        return true;
    });
}

}  // namespace ruzovired
