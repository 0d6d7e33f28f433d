// One channel of a run: the silence check, the staged plain copy, its size, the transfer already
// running elsewhere, the completion an upload agent kept, then presign, PUT and finalize, with one
// fresh upload id when the server gave up the session it held.
#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "storage/RecordingItem.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"
#include "support/CancellationError.h"
#include "support/SystemLog.h"
#include "upload/AudioTransferring.h"
#include "upload/AudioUploader.h"
#include "upload/RuzoviredAudio.h"
#include "upload/UploadState.h"

namespace ruzovired {
namespace {

using StoreErrorKind = RecordingStoreError::Kind;

// Removes the channel's spool copy however the channel's delivery ends.
class StagedCopyDiscard {
  public:
    // Holds the store by reference, so the store must outlive this guard; the channel and the id
    // are held by value.
    StagedCopyDiscard(RecordingStore& store, RecordingChannel channel, Uuid itemId)
        : store_(store), channel_(channel), itemId_(itemId) {}
    // Runs on a normal return and on an exception alike. discardStaged must not let an exception
    // out of here, because a destructor is noexcept by default and the process would terminate.
    ~StagedCopyDiscard() { store_.discardStaged(channel_, itemId_); }
    // A copied guard would discard the same staged file twice, the first time while the upload
    // could still be reading it.
    StagedCopyDiscard(const StagedCopyDiscard&) = delete;
    StagedCopyDiscard& operator=(const StagedCopyDiscard&) = delete;

  private:
    RecordingStore& store_;
    RecordingChannel channel_;
    Uuid itemId_;
};

// Called between the exchanges, so a stop takes effect before the next one starts. runChannels
// turns the exception into a cancelled outcome, which does not count as a failure on the ladder.
void throwIfStopRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// Only the store's own verdicts on the recording itself are final; what may clear up is transient.
UploadLadder::Failure stagingFailureKind(StoreErrorKind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. A kind that matches no case ends up transient.
    switch (kind) {
        case StoreErrorKind::invalidKeyLength:
        case StoreErrorKind::keyMismatch:
        case StoreErrorKind::corruptItem:
        case StoreErrorKind::emptyRecording:
            return UploadLadder::Failure::permanent;
        case StoreErrorKind::keychain:
        case StoreErrorKind::crypto:
        case StoreErrorKind::notFound:
        case StoreErrorKind::keyUnavailable:
        case StoreErrorKind::invalidState:
        case StoreErrorKind::alreadyFinalized:
        case StoreErrorKind::transcriptBeforeIngest:
        case StoreErrorKind::io:
            break;
    }
    return UploadLadder::Failure::transient;
}

ChannelUpload settledSilent(ChannelUpload entry) {
    entry.skippedSilent = true;
    entry.expectedBytes = 0;
    return entry;
}

// A missing status means no response and does not count. 204 passes, 304 does not, and a
// handed-off result fails even with a 200.
bool isSuccessfulCompletion(const AudioTransferResult& result) {
    return result.status && *result.status >= 200 && *result.status <= 299 && !result.handedOff;
}

// A failure without a server code never leads to a new id; sendStaged rethrows it unchanged.
bool asksForFreshIdentity(const std::optional<std::string>& code) {
    return code && (*code == "remint_mismatch" || std::find(AudioUploader::staleSessionCodes.begin(),
                                                            AudioUploader::staleSessionCodes.end(),
                                                            *code) != AudioUploader::staleSessionCodes.end());
}

// Both limits are inclusive: 1 byte passes and so does exactly maxBytes. The entry travels with
// the failure so that endFailed can store it.
void checkStagedSize(std::int64_t bytes, const ChannelUpload& entry) {
    if (bytes < 1) {
        throw UploadFailure(UploadLadder::Failure::permanent, "empty channel", entry);
    }
    if (bytes > RuzoviredAudio::maxBytes) {
        throw UploadFailure(UploadLadder::Failure::permanent,
                            "channel is " + std::to_string(bytes) + " bytes, over the " +
                                std::to_string(RuzoviredAudio::maxBytes) + " cap",
                            entry);
    }
}

}  // namespace

// Works in a fixed order: settle a silent plan, vet the completion kept under this key, stage the
// copy, then let sendStaged decide between finalizing and sending.
AudioUploader::Sent AudioUploader::send(const ChannelRun& run, ChannelUpload entry,
                                        const std::optional<OffsetMap>& plan) const {
    // A plan without sound settles the channel before anything is staged or any request is made.
    if (plan && plan->isSilent()) {
        storeTrim(run.channel, *plan, run.item.id);
        return {settledSilent(std::move(entry))};
    }
    auto kept = transfer_->keptCompletion(run.key);
    // A kept result that is not a success proves no delivery. It is dropped from the transfer as
    // well as locally, so the channel is sent anew and the next run does not meet it again.
    if (kept && !isSuccessfulCompletion(*kept)) {
        transfer_->forgetCompletion(run.key);
        kept.reset();
    }
    const StagedChannel staged = stage(run.channel, run.item.id, plan);
    // Needs a name: an unnamed temporary would discard the copy at the end of this statement,
    // before sendStaged could read it. It comes after stage, so a failed staging never reaches it.
    const StagedCopyDiscard discard(*store_, run.channel, run.item.id);
    return sendStaged(run, std::move(entry), staged, std::move(kept));
}

AudioUploader::Sent AudioUploader::sendStaged(const ChannelRun& run, ChannelUpload entry,
                                              const StagedChannel& staged,
                                              std::optional<AudioTransferResult> kept) const {
    // The map that was really applied can be silent even when send had no silent plan, so silence
    // is tested a second time here.
    if (staged.appliedMap) {
        storeTrim(run.channel, *staged.appliedMap, run.item.id);
        if (staged.appliedMap->isSilent()) {
            return {settledSilent(std::move(entry))};
        }
    }
    const std::int64_t bytes = staged.byteCount;
    // Checked before expectedBytes is overwritten, so a rejected size leaves the entry with the
    // value it had.
    checkStagedSize(bytes, entry);
    entry.expectedBytes = bytes;
    // A kept completion only counts for a copy of the same length. If it sent 48000 bytes and the
    // staged copy has 52000, it is forgotten and the channel goes through deliver.
    if (kept && kept->bytesSent != bytes) {
        transfer_->forgetCompletion(run.key);
        kept.reset();
    }
    // upload() asked the same question before the run; this lookup also sees a transfer that
    // started since. The bytes sent so far go into the entry, which runChannels stores before it
    // answers notDue.
    const auto inFlight = transfer_->inFlight();
    if (const auto found = inFlight.find(run.key); found != inFlight.end()) {
        entry.bytesUploaded = found->second;
        throw StillInFlight{std::move(entry)};
    }
    try {
        if (kept) {
            // The true tells runChannels to forget the completion, but only after the finalized
            // state has been saved.
            return {finalizeKept(run, entry, staged, *kept), true};
        }
        return {deliver(run, entry, staged)};
    } catch (const UploadFailure& failure) {
        if (!asksForFreshIdentity(failure.serverCode())) {
            throw;
        }
        // The transfer key holds no upload id, so the old completion would otherwise be found
        // again and finalized under the fresh id.
        if (kept) {
            transfer_->forgetCompletion(run.key);
        }
        const std::string channel(rawValue(run.channel));
        if (failure.serverCode() == "remint_mismatch") {
            log().notice("upload: " + channel + " server refused the held id for a different cut (" +
                         std::to_string(bytes) + " bytes) \u2014 minting a fresh uploadId");
        } else {
            log().notice("upload: " + channel +
                         " session abandoned by the server \u2014 minting a fresh uploadId");
        }
        ChannelUpload fresh = ChannelUpload::fresh();
        fresh.expectedBytes = bytes;
        // Saved before the presign, so a run that dies during delivery leaves the new id in the
        // store for the next one. If saving fails, the delivery still goes ahead.
        persistFreshIdentity(fresh, run.channel, run.item.id);
        // Outside the try block on purpose of the control flow: a second refusal goes up to
        // runChannels, so one call mints at most one fresh id.
        return {deliver(run, std::move(fresh), staged)};
    }
}

ChannelUpload AudioUploader::deliver(const ChannelRun& run, ChannelUpload entry,
                                     const StagedChannel& staged) const {
    throwIfStopRequested(run.stop);
    std::optional<Presigned> presigned;
    try {
        presigned =
            presign(*client_,
                    PresignRequest{run.channel, entry, staged.byteCount, run.item.meetingId.value_or(""),
                                   run.item.meetingExternalId, run.authorizationId},
                    run.stop);
    } catch (const UploadFailure& failure) {
        // This code alone turns a refusal into success: the PUT and the finalize are both skipped
        // and the staged size is taken as the uploaded size.
        if (failure.serverCode() != "upload_already_delivered") {
            throw;
        }
        log().notice("upload: " + std::string(rawValue(run.channel)) +
                     " already delivered server-side \u2014 marking finalized");
        entry.bytesUploaded = staged.byteCount;
        entry.isFinalized = true;
        return entry;
    }
    entry = presigned->entry;
    throwIfStopRequested(run.stop);
    const AudioTransferResult result = transfer_->put(staged.url, presigned->signedUrl.string(),
                                                      std::string(RuzoviredAudio::contentType), run.key);
    entry.bytesUploaded = result.bytesSent;
    // A stop that arrived during the PUT ends here, before finalize, so the stored entry is not
    // marked finalized.
    throwIfStopRequested(run.stop);
    return finalizeSent(run, acceptTransfer(result, std::move(entry)), staged.appliedMap);
}

// Skips presign and PUT, since the bytes have already gone up; the finalize uses the upload id the
// entry holds.
ChannelUpload AudioUploader::finalizeKept(const ChannelRun& run, ChannelUpload entry,
                                          const StagedChannel& staged,
                                          const AudioTransferResult& kept) const {
    throwIfStopRequested(run.stop);
    entry.bytesUploaded = kept.bytesSent;
    return finalizeSent(run, std::move(entry), staged.appliedMap);
}

ChannelUpload AudioUploader::finalizeSent(const ChannelRun& run, ChannelUpload entry,
                                          const std::optional<OffsetMap>& appliedMap) const {
    const auto& pauses = run.channel == RecordingChannel::me ? run.item.mePauses : run.item.themPauses;
    try {
        // The server's count replaces the local one. The map is moved onto the recording's
        // timeline first: with no map, a 30 s channel with a 5 s pause at 10 s becomes 0 to 10 s
        // and 15 to 35 s.
        entry.bytesUploaded = finalize(*client_, entry.uploadId, run.authorizationId,
                                       pauseShifted(appliedMap, pauses), run.stop);
    } catch (const UploadFailure& failure) {
        // finalize knows only the upload id, so the channel entry is attached here for endFailed
        // to store.
        throw failure.carrying(entry);
    }
    entry.isFinalized = true;
    return entry;
}

StagedChannel AudioUploader::stage(RecordingChannel channel, const Uuid& itemId,
                                   const std::optional<OffsetMap>& plan) const {
    try {
        return store_->stageChannelForUpload(channel, itemId, plan);
    } catch (const RecordingStoreError& error) {
        // Turning store errors into UploadFailure lets the ladder judge them. No entry is
        // attached, as stage is not given one.
        throw UploadFailure(stagingFailureKind(error.kind()), std::string("stage failed: ") + error.what());
    } catch (const std::exception& error) {
        throw UploadFailure(UploadLadder::Failure::transient, std::string("stage failed: ") + error.what());
    }
}

void AudioUploader::persistFreshIdentity(const ChannelUpload& fresh, RecordingChannel channel,
                                         const Uuid& itemId) const {
    try {
        // Reads the record afresh because run.item dates from the start of the run. Writing that
        // older state back would undo what runChannels has saved since, such as the first
        // channel's finished entry.
        const RecordingItem current = store_->item(itemId);
        if (!current.upload) {
            return;
        }
        UploadState state = *current.upload;
        state.setChannel(channel, fresh);
        store_->setUploadState(state, itemId);
    } catch (const std::exception& error) {
        log().error("upload: " + std::string(rawValue(channel)) +
                    " could not persist the fresh uploadId before presign \u2014 " + error.what());
    }
}

void AudioUploader::storeTrim(RecordingChannel channel, const OffsetMap& map, const Uuid& itemId) const {
    try {
        store_->setChannelTrim(
            ChannelTrimStats(std::string(rawValue(channel)), map.sourceDuration, map.retainedDuration()),
            itemId);
    } catch (const std::exception&) {
        // The statistics only describe the trim; the upload does not depend on them.
    }
}

}  // namespace ruzovired
