#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/CaptureSinkStore.h"
#include "storage/RecordingItem.h"
#include "storage/RecordingItemStore.h"
#include "storage/RecordingKeyStore.h"
#include "support/SystemLog.h"

namespace ruzovired {

// The only writer of a recordings folder. Each recording lives in a folder named by its UUID (upper
// case) holding "meta.json" (the plain RecordingItem) and its sealed files: "me.aenc" and "them.aenc"
// (channel frames), "me.env.aenc" and "them.env.aenc" (level envelopes), and later the transcript
// and attendee names. Hidden entries (".spool", ".recovery.lock") and anything not named by a UUID
// are the store's or other subsystems' and are passed over.
//
// Every operation holds the object's lock for its whole run, keyring calls and file input and
// output included; operations on one recording also hold that folder's process-wide lock, so two
// store objects on the same folder never lose each other's changes to "meta.json". Folders are
// created 0700 and every file 0600. File-system failures pass through as FileError, not wrapped.
class RecordingStore final : public CaptureSinkStore, public RecordingItemStore {
  public:
    using Instant = std::chrono::system_clock::time_point;

    struct ListResult {
        std::vector<RecordingItem> items;  // newest first
        // Recordings whose "meta.json" exists but cannot be read or does not decode, in the order met.
        std::vector<Uuid> corruptItemIds;

        bool operator==(const ListResult&) const = default;
    };

    // Test seams; all start unset and the application never sets them.
    using FrameWriteOverride =
        std::function<void(int fd, std::uint64_t offset, std::span<const std::uint8_t>)>;
    using MetaWriteOverride = std::function<void(std::string_view bytes, const std::filesystem::path& file)>;
    using CutBackOverride = std::function<void(int fd, std::uint64_t length)>;

    // Creates the root with its missing parents and marks it excluded from backups; either failure
    // throws FileError. `now` gives the creation and finalization times (the system clock without).
    RecordingStore(std::filesystem::path rootURL, std::shared_ptr<RecordingKeyStore> keys,
                   std::function<Instant()> now = {});
    RecordingStore(const RecordingStore&) = delete;
    RecordingStore& operator=(const RecordingStore&) = delete;

    // "$XDG_DATA_HOME/ai.brenvale.ruzovired/recordings". Creates the data folder when missing, not
    // the two below it. FileError when there is no data folder to be had.
    static std::filesystem::path defaultRoot();

    const std::filesystem::path& rootURL() const { return rootURL_; }

    // Capture writes. A recording without "meta.json" fails notFound (its UUID), a finalized one
    // alreadyFinalized; sealing writes fail keyMismatch when the recording was sealed under
    // another key, and leave every file as it was.
    //
    // Appends one sealed frame. An empty chunk fails emptyRecording. A failed write leaves the file
    // as long as before. When only the "meta.json" write fails afterwards the append succeeds; the
    // counts catch up at the next write or at finalization.
    void appendChannel(RecordingChannel channel, const Uuid& itemId,
                       std::span<const std::uint8_t> compressedAudio) override;
    void writeEnvelope(const ChannelEnvelope& envelope, RecordingChannel channel,
                       const Uuid& itemId) override;
    void writeMeFill(const ChannelFill& fill, const Uuid& itemId) override;
    void writePauses(const ChannelPauses& pauses, RecordingChannel channel, const Uuid& itemId) override;
    // Mints the upload identifiers; emptyRecording (the UUID) when neither channel has bytes. A
    // finalized recording returns its upload id again and nothing is written.
    Uuid finalize(const Uuid& itemId, std::int64_t durationSeconds) override;

    // Like appendChannel, but the channel file becomes this one frame.
    void writeChannel(RecordingChannel channel, const Uuid& itemId,
                      std::span<const std::uint8_t> compressedAudio);

    RecordingItem begin(std::string meetingExternalId, std::optional<std::string> meetingTitle);
    // corruptItem (the UUID) when "meta.json" does not decode; a read error passes through.
    RecordingItem item(const Uuid& id);
    // An unreadable root lists as empty.
    ListResult list();
    // An unreadable root fails io "the recordings folder could not be read".
    ListResult listReadable();
    // Removes the recording's staged plain copies, then its folder (a symbolic link in its place is
    // removed, never followed). A recording that does not exist is deleted without error.
    void deleteItem(const Uuid& id);
    // Marks the root excluded from backups again.
    void maintain();

    // What the recording session asks of the store: begin(...).id and deleteItem(id).
    Uuid beginRecording(const std::string& meetingExternalId,
                        const std::optional<std::string>& meetingTitle) override;
    void deleteRecording(const Uuid& id) override;

    // keyMismatch "item <UUID> sealed with <fp1>; Keychain has <fp2>" when the recording carries
    // another key's fingerprint; an absent or empty fingerprint passes.
    static void rejectKeyMismatch(const RecordingItem& item, const SymmetricKeyData& key);
    // Whether any file under the root holds the key's 32 bytes in a row; unreadable files are
    // skipped, an unreadable root gives false. A self-check for tests; takes no lock.
    static bool directoryContainsKeyMaterial(const std::filesystem::path& root, const SymmetricKeyData& key);

    void setFrameWriteOverride(FrameWriteOverride hook);
    void setMetaWriteOverride(MetaWriteOverride hook);
    void setCutBackOverride(CutBackOverride hook);
    // Called just before a staged copy is published.
    void setBeforePublish(std::function<void()> hook);

  private:
    enum class ChannelWrite { append, replace };

    void writeChannelAudio(RecordingChannel channel, const Uuid& itemId, std::span<const std::uint8_t> audio,
                           ChannelWrite mode);
    void storeFrame(const std::filesystem::path& file, std::span<const std::uint8_t> frame,
                    ChannelWrite mode);
    // The steps below run with the lock held.
    RecordingItem loadLocked(const Uuid& id);
    RecordingItem loadForCaptureLocked(const Uuid& id);
    SymmetricKeyData sealingKeyFor(const RecordingItem& item);
    void writeMeta(const RecordingItem& item);
    void reconcileTranscriptBytesFromDisk(RecordingItem& item) const;
    void reconcileChannelBytesFromDisk(RecordingItem& item) const;
    Uuid finalizeLocked(RecordingItem& item, std::int64_t durationSeconds);
    ListResult listLocked(bool strict);
    void deleteStagedCopiesLocked(const Uuid& id);

    std::filesystem::path folderURL(const Uuid& id) const;
    std::filesystem::path channelURL(const Uuid& id, RecordingChannel channel) const;
    std::filesystem::path envelopeURL(const Uuid& id, RecordingChannel channel) const;
    std::filesystem::path spoolURL(const Uuid& id, RecordingChannel channel) const;

    std::filesystem::path rootURL_;
    // The root as the registry of folder locks and of failed cuts names it.
    std::filesystem::path canonicalRoot_;
    std::shared_ptr<RecordingKeyStore> keys_;
    std::function<Instant()> now_;
    std::mutex lock_;
    int recoveryLockFD_ = -1;
    FrameWriteOverride frameWriteOverride_;
    MetaWriteOverride metaWriteOverride_;
    CutBackOverride cutBackOverride_;
    std::function<void()> beforePublish_;
    SystemLog log_{"recording-store"};
};

}  // namespace ruzovired
