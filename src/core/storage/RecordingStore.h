#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capture/encoding/CaptureSinkStore.h"
#include "storage/DiskEntry.h"
#include "storage/RecordingItem.h"
#include "storage/RecordingItemStore.h"
#include "storage/RecordingKeyStore.h"
#include "storage/StagedChannel.h"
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

    // ---- Launch recovery ----

    // One run of launch recovery. Every recording examined counts in exactly one of the first four.
    struct StrandedRecoveryReport {
        std::int64_t recovered = 0;      // finalized with proven audio
        std::int64_t unuploadable = 0;   // frames, none of them proven
        std::int64_t abandoned = 0;      // not one complete frame
        std::int64_t deferred = 0;       // left as it was for the next launch
        bool lockHeldElsewhere = false;  // another process or store object recovers this folder

        bool operator==(const StrandedRecoveryReport&) const = default;
    };

    // Finalizes the recordings a crash left open with the audio their frames prove, or marks them
    // unuploadable or abandoned for good. A torn last frame, and whatever follows the last whole
    // frame, is cut off into "<channel>.aenc.tail.unrecoverable" (or, when an earlier cut holds that
    // name, the next free ".1", ".2", ...), so that a finalized channel holds and counts whole frames
    // only; a channel that does not prove is moved aside whole as
    // "<channel>.aenc.unrecoverable". A recording sealed under another key than the one in the
    // keyring, or one whose files or key cannot be had, is deferred untouched. First removes, in
    // every recording folder, the temporaries that interrupted writes of the store's own files left
    // (nothing else). Takes the folder's recovery lock for the rest of the process: while another
    // holds it nothing is examined or removed.
    // Fails only when that lock cannot be opened or tested (io) or the folder cannot be listed.
    StrandedRecoveryReport recoverStranded();

    // ---- Upload staging and upload-side state ----

    using StagedChannel = ruzovired::StagedChannel;

    // Decrypts the channel into "<root>/.spool/<UUID>-<channel>.aac" (0600, in a 0700 folder),
    // through the trimmer when a map is given; audio the trimmer cannot parse goes out whole. The
    // lock is let go while decrypting; a recording deleted or discarded meanwhile fails notFound
    // "recording deleted while staging, or discarded" and leaves no copy.
    StagedChannel stageChannelForUpload(RecordingChannel channel, const Uuid& itemId,
                                        std::optional<OffsetMap> applying = std::nullopt);
    // Removes the channel's copy; never fails.
    void discardStaged(RecordingChannel channel, const Uuid& itemId);
    // Empties the spool folder, by name, keeping the folder; never fails.
    void sweepSpool();

    // Read-modify-writes of "meta.json". Those that say so write even when nothing changes.
    void setUploadState(const UploadState& state, const Uuid& itemId);  // always writes
    // invalidState "trim stats for unknown channel <text>" unless the stats say "me" or "them".
    void setChannelTrim(const ChannelTrimStats& stats, const Uuid& itemId);  // always writes
    void setRole(RecordingRole role, const Uuid& itemId);                    // always writes
    // Writes only when a block appears, goes, or changes its reason: the date a reason was first
    // recorded stands.
    void setSendBlocked(const std::optional<SendBlock>& block, const Uuid& itemId);
    void setReportState(const AvailabilityReportState& state, const Uuid& itemId);  // always writes
    void bindAuthorization(const Uuid& itemId, std::string authorizationId, std::string meetingId,
                           std::optional<std::string> attendeeSetHash);  // always writes
    // A terminal upload of a finalized recording with a meeting id back to pending, attempt 0;
    // false and nothing written otherwise.
    bool rearmUploadForRetry(const Uuid& itemId);
    // A quietly parked recording with a meeting id and a report state: attempts 0, unparked, the
    // last report date kept; false and nothing written otherwise.
    bool rearmParkedForRetry(const Uuid& itemId);
    // These three require a finalized recording (invalidState "<operation> before finalize: <UUID>").
    void markRemintRefused(const Uuid& itemId, Instant at);
    void markIngestSucceeded(const Uuid& itemId);
    // followUps absent leaves the stored count.
    void markNotesAnnounced(const Uuid& itemId, Instant at, std::optional<std::int64_t> followUps);

    // ---- Transcripts, attendee names, enrichment, discard and disk accounting ----

    using DiskEntry = ruzovired::DiskEntry;

    // Seals a transcript into "transcript.aenc" (28 bytes longer than the text). Both require a
    // finalized recording; writeTranscript also a successful ingest (transcriptBeforeIngest).
    void writeDeliveredTranscript(const Uuid& itemId, std::span<const std::uint8_t> transcriptUTF8);
    void writeTranscript(const Uuid& itemId, std::span<const std::uint8_t> transcriptUTF8);
    // notFound "transcript" without one.
    std::vector<std::uint8_t> readTranscript(const Uuid& itemId);
    // Also when there is none: the byte count becomes 0.
    void deleteTranscript(const Uuid& itemId);
    // Seals the attendee names, or removes "people.sealed" for an empty list; true when the file
    // changed.
    bool writePeople(const std::vector<std::string>& names, const Uuid& itemId);
    // The names of those recordings that have a readable, non-empty list; never fails.
    std::map<Uuid, std::vector<std::string>> readPeople(const std::vector<Uuid>& itemIds);
    // One names file opened; nothing on any failure.
    static std::optional<std::vector<std::string>> openPeople(const std::filesystem::path& file,
                                                              const SymmetricKeyData& key,
                                                              const Uuid& itemId);
    // False, nothing written, when only refreshedAt differs from what is stored.
    bool writeEnrichment(const MeetingEnrichment& enrichment, const Uuid& itemId);
    // Requires a finalized recording; staging refuses it from then on.
    void markDiscarded(const Uuid& itemId, Instant at);
    // Deletes every discarded recording with its plain copies; one that will not go is logged and
    // left for the next launch. Returns how many went.
    std::int64_t purgeDiscarded();
    // The channel's plain ADTS audio, all complete frames.
    std::vector<std::uint8_t> readChannel(RecordingChannel channel, const Uuid& itemId);
    // The same audio handed over frame by frame, each span valid only during its call, so a caller
    // that copies it elsewhere never holds the whole channel. An exception from the sink ends the
    // read and passes through unchanged.
    void readChannelInto(RecordingChannel channel, const Uuid& itemId,
                         const std::function<void(std::span<const std::uint8_t>)>& sink);
    // Nothing when the channel has no envelope file.
    std::optional<ChannelEnvelope> readEnvelope(RecordingChannel channel, const Uuid& itemId);
    // One entry per UUID-named entry of the root, in listing order; never fails.
    std::vector<DiskEntry> diskInventory();
    // The sizes of the regular files beneath the folder, never through a symbolic link; 0 when it
    // cannot be read. Takes no lock.
    static std::int64_t directoryBytes(const std::filesystem::path& folder);
    std::int64_t onDiskBytes(const Uuid& id);
    std::int64_t totalOnDiskBytes();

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

    // ---- Launch recovery ----

    struct ChannelProof {
        double seconds = 0;  // whole ADTS frames of the proven audio
        // Where the box of the last frame starts, when that frame failed authentication after a frame
        // that opened.
        std::optional<std::uint64_t> tornLastBox;
        // Where the bytes after the last whole frame start, when any follow it (a frame the crash
        // cut short, or a zero length): no frame, yet counted in the file's size.
        std::optional<std::uint64_t> partialTail;
        // Where the boxes of the other frames that failed to open start: gaps in the audio, passed
        // over like frames the capture dropped.
        std::vector<std::uint64_t> damagedBoxes;
    };
    struct RecoveryRun;

    // True when this store holds ".recovery.lock" (now or from an earlier call), false when another
    // descriptor does; io when the file cannot be opened or the lock tested.
    bool acquireRecoveryLock();
    // Removes the temporaries of interrupted atomic writes from every recording folder; returns
    // how many. Entries that cannot be removed stay (logged).
    std::size_t removeInterruptedWritesLocked();
    // Opens every frame of the channel file and parses its audio, streaming. Throws FileError when
    // the file cannot be read, anything else when the channel does not prove.
    static ChannelProof provenAudioSeconds(const std::filesystem::path& channelFile, RecordingChannel channel,
                                           const Uuid& itemId, const SymmetricKeyData& key);
    // One stranded recording, judged and written; counts its outcome into the run.
    void recoverOneLocked(const Uuid& id, RecoveryRun& run);
    // The steps below throw the run's deferral when the recording must wait for the next launch.
    void judgeStrandedLocked(RecordingItem& item, RecoveryRun& run);
    // The proof of each framed channel that proves, in the order given.
    std::vector<std::pair<RecordingChannel, ChannelProof>> proveChannels(
        const Uuid& id, const std::vector<RecordingChannel>& framed, const SymmetricKeyData& key);
    // Cuts torn tails, sets unproven channels aside and finalizes with the longest proven audio.
    void finalizeRecoveredLocked(RecordingItem& item, const std::vector<RecordingChannel>& examined,
                                 const std::vector<std::pair<RecordingChannel, ChannelProof>>& proofs,
                                 RecoveryRun& run);
    void judgeLocked(RecordingItem& item, RecoveryOutcome outcome, RecoveryRun& run);

    // ---- Upload staging and upload-side state ----

    // One staging run; ADTSStreamError when the trimmer cannot parse the audio.
    StagedChannel stageOnce(RecordingChannel channel, const Uuid& itemId,
                            const std::optional<OffsetMap>& map);
    // Whether the recording may still have a copy handed out: there, readable, not discarded.
    bool stillStageableLocked(const Uuid& itemId);
    // Takes the lock and the folder's lock, loads the recording, and writes it when the change says
    // so; what the change throws leaves "meta.json" as it was.
    bool updateItem(const Uuid& itemId, const std::function<bool(RecordingItem&)>& change);

    // ---- Transcripts, attendee names, enrichment, discard and disk accounting ----

    void sealTranscript(const Uuid& itemId, std::span<const std::uint8_t> transcriptUTF8, bool requireIngest);
    // Deletes one discarded recording; false (logged) when something would not go.
    bool purgeLocked(const Uuid& id);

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
