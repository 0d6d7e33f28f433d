#pragma once

#include <array>
#include <cstdint>
#include <map>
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
#include "storage/RecordingChannel.h"
#include "support/Url.h"
#include "support/Uuid.h"
#include "upload/AudioTransferResult.h"
#include "upload/ChannelUpload.h"
#include "upload/UploadFailure.h"
#include "upload/UploadLadder.h"

namespace ruzovired {

class APIError;
class OrvikAPIClient;
class RecordingStore;
class SystemLog;
struct RecordingItem;

// Sends the audio of finished recordings to the workspace server, channel by channel: plans the
// silence trims, presigns, PUTs and finalizes. What is here is what every step shares, as members
// of the type: the wire exchange with the server (one blocking request through the API client
// each; a stop request ends it with CancellationError, which passes through unchanged), the
// classification of every failure as an UploadFailure for the retry ladder, and the pure
// arithmetic of the trim plans. None of it keeps state; all of it may run on any thread.
class AudioUploader {
  public:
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
};

}  // namespace ruzovired
