#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "auth/HTTPResponse.h"
#include "auth/RuzoviredEndpoint.h"
#include "capture/encoding/ChannelFill.h"
#include "capture/encoding/ChannelPauses.h"
#include "capture/encoding/OffsetMap.h"
#include "capture/encoding/SilenceTrimmer.h"
#include "consent/AuthorizationStore.h"
#include "storage/RecordingChannel.h"
#include "storage/StagedChannel.h"
#include "support/Url.h"
#include "support/Uuid.h"
#include "upload/AudioTransferResult.h"
#include "upload/ChannelUpload.h"
#include "upload/UploadFailure.h"
#include "upload/UploadLadder.h"
#include "upload/UploadPhase.h"

namespace ruzovired {

class APIError;
class AudioTransferring;
class OrvikAPIClient;
class RecordingStore;
class RuzoviredEventLog;
class SystemLog;
struct RecordingItem;
struct UploadState;

// Sends the audio of finished recordings to the workspace server, channel by channel: plans the
// silence trims, presigns, PUTs and finalizes, and writes the recording's upload state at the start
// of a run, after each channel and at the end, every failure turned into the next rung of the retry
// ladder. upload() blocks its caller for one run and never throws; the object keeps no mutable
// state, so runs of different recordings may overlap on different threads (keeping two runs of one
// recording apart is the caller's duty). A stop request is seen before the presign, before and
// after the PUT and inside the API client's requests; a running PUT stops only through
// cancelTransfers(). The static members are what every step shares: the wire exchange (a stop ends
// a request with CancellationError), the classification of failures as UploadFailure and the pure
// arithmetic of the trim plans.
class AudioUploader {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using Clock = std::function<Instant()>;

    // What one run came to; everything else it decided is in the upload state it left.
    class Outcome {
      public:
        enum class Kind {
            failed,     // a failure, or a channel left unsettled; the phase says where it was left
            uploaded,   // every channel settled
            stoodDown,  // another computer sends the meeting
            notDue,     // nothing was attempted
            cancelled,  // stopped while a channel was in progress
        };

        static Outcome failed(UploadPhase phase) { return Outcome(Kind::failed, phase); }
        static Outcome uploaded() { return Outcome(Kind::uploaded); }
        static Outcome stoodDown() { return Outcome(Kind::stoodDown); }
        static Outcome notDue() { return Outcome(Kind::notDue); }
        static Outcome cancelled() { return Outcome(Kind::cancelled); }

        Kind kind() const { return kind_; }
        // awaitingReupload, awaitingRepair or terminal for failed; none for the others.
        std::optional<UploadPhase> failedPhase() const { return phase_; }
        // "failed(terminal)", "uploaded", ...
        std::string description() const;

        friend bool operator==(const Outcome&, const Outcome&) = default;

      private:
        explicit Outcome(Kind kind, std::optional<UploadPhase> phase = std::nullopt)
            : kind_(kind), phase_(phase) {}

        Kind kind_;
        std::optional<UploadPhase> phase_;
    };

    // Without `now` the system clock; without an event log no event is written.
    AudioUploader(std::shared_ptr<RecordingStore> store, std::shared_ptr<OrvikAPIClient> client,
                  AuthorizationStore authorizations, std::shared_ptr<AudioTransferring> transfer,
                  Clock now = {}, std::shared_ptr<RuzoviredEventLog> eventLog = {});

    // One run over the recording. Never throws: every failure ends in the upload state and the
    // outcome.
    Outcome upload(const Uuid& itemId, std::stop_token stop = {}) const;
    // Asks the transport to stop the transfers of both channels, "me" first; reads and writes no
    // state.
    void cancelTransfers(const Uuid& itemId) const;

    // The recording's UUID in upper case, "-" and the channel's text.
    static std::string transferKey(const Uuid& itemId, RecordingChannel channel);

    // Server codes of a refusal that make the uploader mint a fresh upload id and deliver once more.
    static constexpr std::array<std::string_view, 2> staleSessionCodes{"upload_abandoned",
                                                                       "upload_window_elapsed"};
    // The only refusal codes whose Retry-After becomes the failure's delay.
    static constexpr std::array<std::string_view, 2> serverWaitCodes{"election_pending",
                                                                     "reupload_cooling_off"};
    // The one trimmer setting of every plan.
    static constexpr SilenceTrimmer::Config trimConfig{0.001F, 2, 0.25};

    // The "upload" category of the system log.
    static const SystemLog& log();

    // ---- Failures ----

    // The ladder's kind of a server failure: codes the upload path knows to be passing are
    // transient, other refusals go by their status.
    static UploadLadder::Failure classify(const APIError& error);
    // The failure a server error stands for: its kind, a reason naming the case and its values,
    // the refusal's code, and its Retry-After when the code asks the uploader to wait. No channel
    // record.
    static UploadFailure failure(const APIError& error);

    // ---- Wire exchange ----

    // POSTs the body as compact JSON with the authorization id, when given, in the recording
    // authorization header; the client retries transient failures. The response of a 2xx answer.
    // Throws UploadFailure for every APIError, strictjson::EncodingError for a body that holds a
    // number JSON cannot carry, CancellationError when stopped.
    static HTTPResponse sendJSON(OrvikAPIClient& client, RuzoviredEndpoint endpoint,
                                 const nlohmann::ordered_json& body,
                                 const std::optional<std::string>& authorizationId,
                                 std::stop_token stop = {});

    // What the presign of one channel sends.
    struct PresignRequest {
        RecordingChannel channel = RecordingChannel::me;
        // The channel's record; its upload id is sent.
        ChannelUpload entry;
        std::int64_t expectedBytes = 0;
        // The server's id of the meeting.
        std::string meetingId;
        // Sent only when not empty.
        std::string meetingExternalId;
        std::string authorizationId;
    };
    // A presign the server granted.
    struct Presigned {
        // The record with the object key the server named.
        ChannelUpload entry;
        // Where the channel is PUT: https, or http to a loopback host.
        Url signedUrl;
    };
    // Asks the server for a signed PUT destination. Every UploadFailure carries the channel record:
    // as given for a refusal ("upload_already_delivered" among them: its code tells) or an
    // unreadable answer (transient), with the answer's object key for an echoed channel that is not
    // the one asked for or a signed URL that is not usable (both permanent).
    static Presigned presign(OrvikAPIClient& client, const PresignRequest& request,
                             std::stop_token stop = {});

    // Finalizes a channel's upload, with the offset map when one is given (a map JSON cannot carry is
    // logged and left out); the byte count the server confirmed. Throws UploadFailure without a
    // channel record (an unreadable answer is transient), CancellationError when stopped.
    static std::int64_t finalize(OrvikAPIClient& client, const Uuid& uploadId,
                                 const std::string& authorizationId,
                                 const std::optional<OffsetMap>& offsetMap, std::stop_token stop = {});

    // Judges a PUT's result: the record with the bytes sent when the status is 2xx. Otherwise throws
    // UploadFailure carrying that record, classified by the status as the ladder does, with the
    // result's message or "PUT returned <status>" / "PUT returned no response" as the reason; a
    // result handed off to the upload agent at quit is no failure: CancellationError.
    static ChannelUpload acceptTransfer(const AudioTransferResult& result, ChannelUpload entry);

    // ---- Trim plans ----

    // The window peaks of the microphone's fill: 1 everywhere but in the 50 ms windows that lie
    // wholly inside a fill segment. Nothing unless the rate is an ADTS sampling frequency and there
    // are frames and segments.
    static std::optional<std::vector<float>> fillWindowPeaks(const ChannelFill& fill);
    // The trim plan of those peaks.
    static std::optional<OffsetMap> fillTrimPlan(const ChannelFill& fill);
    // The map moved from the channel file's timeline onto the recording's, which includes the
    // pauses: each pause point opens a gap of its length. Without pause points, or with a rate of 0
    // or less, the map as given (none stays none); with pauses and no map, the whole channel shifted.
    static std::optional<OffsetMap> pauseShifted(const std::optional<OffsetMap>& map,
                                                 const std::optional<ChannelPauses>& pauses);
    // The plans of one run over the channels the recording's upload state lists: each channel's
    // level envelope planned, the microphone's fill standing in for a missing envelope plan unless it
    // would make both channels silent. A channel without a plan is sent whole; an envelope that
    // cannot be read means no plan.
    static std::map<RecordingChannel, OffsetMap> trimPlans(RecordingStore& store, const RecordingItem& item);

  private:
    // The part of one run that a channel's delivery needs.
    struct ChannelRun {
        RecordingChannel channel = RecordingChannel::me;
        const RecordingItem& item;
        const std::string& authorizationId;
        std::stop_token stop;
        std::string key;
    };
    // A channel's new record, and whether the transport's kept completion of it was used.
    struct Sent {
        ChannelUpload entry;
        bool usedKeptCompletion = false;
    };
    // The channel's transfer is still running elsewhere (an upload agent after a quit): the record
    // with the bytes sent so far. Not a failure.
    struct StillInFlight {
        ChannelUpload entry;
    };

    // The steps of upload(), each returning the outcome when the run ends there.
    std::optional<Outcome> checkStandDown(const RecordingItem& item) const;
    std::optional<std::string> authorizedOrBlocked(const RecordingItem& item) const;
    bool channelStillInFlight(const RecordingItem& item) const;
    Outcome runChannels(const RecordingItem& item, const std::string& authorizationId,
                        std::stop_token stop) const;
    // The phase as found, "uploading" made "pending", stored with its event.
    void endCancelled(UploadState& state, UploadPhase found, const Uuid& itemId) const;
    Outcome endFailed(UploadState& state, const UploadFailure& failure, RecordingChannel channel,
                      const Uuid& itemId) const;

    Sent send(const ChannelRun& run, ChannelUpload entry, const std::optional<OffsetMap>& plan) const;
    Sent sendStaged(const ChannelRun& run, ChannelUpload entry, const StagedChannel& staged,
                    std::optional<AudioTransferResult> kept) const;
    ChannelUpload deliver(const ChannelRun& run, ChannelUpload entry, const StagedChannel& staged) const;
    ChannelUpload finalizeKept(const ChannelRun& run, ChannelUpload entry, const StagedChannel& staged,
                               const AudioTransferResult& kept) const;
    ChannelUpload finalizeSent(const ChannelRun& run, ChannelUpload entry,
                               const std::optional<OffsetMap>& appliedMap) const;
    StagedChannel stage(RecordingChannel channel, const Uuid& itemId,
                        const std::optional<OffsetMap>& plan) const;
    void persistFreshIdentity(const ChannelUpload& fresh, RecordingChannel channel, const Uuid& itemId) const;
    void storeTrim(RecordingChannel channel, const OffsetMap& map, const Uuid& itemId) const;
    // Stores the state; whether that worked.
    bool save(const UploadState& state, const Uuid& itemId) const;
    // Stores the state and writes its event.
    void saveAndRecord(const UploadState& state, const Uuid& itemId,
                       std::optional<UploadLadder::Failure> kind) const;

    std::shared_ptr<RecordingStore> store_;
    std::shared_ptr<OrvikAPIClient> client_;
    AuthorizationStore authorizations_;
    std::shared_ptr<AudioTransferring> transfer_;
    Clock now_;
    std::shared_ptr<RuzoviredEventLog> eventLog_;
};

}  // namespace ruzovired
