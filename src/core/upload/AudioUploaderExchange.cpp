// The three exchanges that deliver one channel: presign, the judging of the PUT, finalize.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "configuration/AppEnvironment.h"
#include "support/CancellationError.h"
#include "support/StrictJson.h"
#include "support/SystemLog.h"
#include "support/Text.h"
#include "upload/AudioUploader.h"
#include "upload/RuzoviredAudio.h"

namespace ruzovired {
namespace {

// Upload ids go to the server in lower case.
std::string wireUploadId(const Uuid& uploadId) {
    return asciiLowercase(uploadId.string());
}

// The presign answer; other keys are ignored.
struct PresignResponse {
    std::string uploadId;
    std::string objectKey;
    std::string signedUrl;
    // May be absent; presign compares it with the requested channel only when the server sent it.
    std::optional<std::string> channel;
};

std::optional<PresignResponse> decodePresignResponse(const std::string& body) {
    try {
        const auto document = strictjson::parse(body);
        const strictjson::ObjectReader in(document);
        return PresignResponse{in.string("uploadId"), in.string("objectKey"), in.string("signedUrl"),
                               in.optionalString("channel")};
    } catch (const strictjson::DecodingError&) {
        // Only a decoding error becomes an empty result, which presign reports as a transient
        // failure; other exceptions pass through.
        return std::nullopt;
    }
}

std::optional<std::int64_t> decodeFinalizedBytes(const std::string& body) {
    try {
        const auto document = strictjson::parse(body);
        return strictjson::ObjectReader(document).integer("bytesUploaded");
    } catch (const strictjson::DecodingError&) {
        // finalize turns this into a transient failure, so an unreadable count is never taken for
        // zero bytes.
        return std::nullopt;
    }
}

// libcurl would write a file: URL to disk and send plain audio over any http: so only https with a
// host passes, or http to this computer.
std::optional<Url> usableSignedUrl(const std::string& text) {
    auto url = Url::parse(text);
    if (!url || url->host().empty()) {
        return std::nullopt;
    }
    // Lowercased so that a scheme written as HTTPS passes as well. A URL without a host has
    // already been turned away above, whatever its scheme.
    const std::string scheme = asciiLowercase(url->scheme());
    if (scheme == "https" || (scheme == "http" && isLoopbackHost(url->host()))) {
        return url;
    }
    return std::nullopt;
}

// The map as the finalize body carries it; none, logged, when JSON cannot carry it.
std::optional<nlohmann::ordered_json> offsetMapBody(const OffsetMap& map) {
    try {
        nlohmann::ordered_json encoded = map;
        // Writing it out is what refuses a number JSON cannot carry.
        strictjson::serialize(encoded);
        return encoded;
    } catch (const std::exception& error) {
        AudioUploader::log().error(std::string("finalize: offset map failed to serialize \u2014 ") +
                                   error.what());
        // The finalize still goes out, only without its offsetMap key; a map that cannot be
        // written does not fail the upload.
        return std::nullopt;
    }
}

}  // namespace

// Shared by presign and finalize, so both report API errors as UploadFailure. The body is
// serialized outside the try block, so an error there is not translated.
HTTPResponse AudioUploader::sendJSON(OrvikAPIClient& client, RuzoviredEndpoint endpoint,
                                     const nlohmann::ordered_json& body,
                                     const std::optional<std::string>& authorizationId,
                                     std::stop_token stop) {
    RuzoviredRequest::Headers headers;
    if (authorizationId) {
        headers.emplace(RuzoviredAudio::authorizationHeader, *authorizationId);
    }
    const RuzoviredRequest request(endpoint, std::nullopt, strictjson::serialize(body), {},
                                   std::move(headers), false, true);
    try {
        return client.send(request, std::move(stop));
    } catch (const APIError& error) {
        // Only APIError is translated; any other exception, a cancellation included, leaves
        // unchanged. The resulting failure has no channel entry yet, and the callers add it.
        throw failure(error);
    }
}

// Returns a copy of the entry with its object key filled in, plus a checked URL. Each
// UploadFailure that leaves here carries an entry, so endFailed can store the state reached.
AudioUploader::Presigned AudioUploader::presign(OrvikAPIClient& client, const PresignRequest& request,
                                                std::stop_token stop) {
    const std::string_view requested = rawValue(request.channel);
    nlohmann::ordered_json body = {{"meetingId", request.meetingId},
                                   {"uploadId", wireUploadId(request.entry.uploadId)},
                                   {"channel", requested},
                                   {"expectedBytes", request.expectedBytes},
                                   {"contractVersion", RuzoviredAudio::contractVersion}};
    // Without an external id the key is left out altogether instead of being sent as an empty
    // string.
    if (!request.meetingExternalId.empty()) {
        body["externalId"] = request.meetingExternalId;
    }
    HTTPResponse response;
    try {
        response =
            sendJSON(client, RuzoviredEndpoint::audioPresign, body, request.authorizationId, std::move(stop));
    } catch (const UploadFailure& failure) {
        throw failure.carrying(request.entry);
    }
    const auto answer = decodePresignResponse(response.body);
    if (!answer) {
        // The entry goes along unchanged, so its upload id stays in the stored state.
        throw UploadFailure(UploadLadder::Failure::transient, "unreadable presign response", request.entry);
    }
    ChannelUpload entry = request.entry;
    // Set before the two checks below, so the failures they throw already carry the object key.
    entry.objectKey = answer->objectKey;
    // An answer without a channel is accepted. One that names a different channel fails for good,
    // before any audio is sent to its URL.
    if (answer->channel && *answer->channel != requested) {
        throw UploadFailure(
            UploadLadder::Failure::permanent,
            "presign echoed channel " + *answer->channel + " for a " + std::string(requested) + " mint",
            entry);
    }
    auto signedUrl = usableSignedUrl(answer->signedUrl);
    if (!signedUrl) {
        throw UploadFailure(UploadLadder::Failure::permanent, "unusable signed URL", entry);
    }
    return Presigned{std::move(entry), std::move(*signedUrl)};
}

// Returns the byte count the server reports. Its failures carry no entry, because only the upload
// id is passed in; finalizeSent attaches the entry.
std::int64_t AudioUploader::finalize(OrvikAPIClient& client, const Uuid& uploadId,
                                     const std::string& authorizationId,
                                     const std::optional<OffsetMap>& offsetMap, std::stop_token stop) {
    nlohmann::ordered_json body = {{"uploadId", wireUploadId(uploadId)},
                                   {"contractVersion", RuzoviredAudio::contractVersion}};
    if (offsetMap) {
        // Empty when the map could not be encoded; the body then keeps just its id and contract
        // version.
        if (auto map = offsetMapBody(*offsetMap)) {
            body["offsetMap"] = std::move(*map);
        }
    }
    const auto response =
        sendJSON(client, RuzoviredEndpoint::audioFinalize, body, authorizationId, std::move(stop));
    const auto bytes = decodeFinalizedBytes(response.body);
    if (!bytes) {
        // The server may have completed the upload even though its answer cannot be read. If a
        // later presign then answers upload_already_delivered, deliver marks the channel
        // finalized.
        throw UploadFailure(UploadLadder::Failure::transient, "unreadable finalize response");
    }
    return *bytes;
}

ChannelUpload AudioUploader::acceptTransfer(const AudioTransferResult& result, ChannelUpload entry) {
    // Set first, so that a rejected PUT also reports how many bytes were sent.
    entry.bytesUploaded = result.bytesSent;
    // Tested before the status: a handed-off transfer ends this run as cancelled even if it has a
    // 2xx status, and finalize is not called.
    if (result.handedOff) {
        throw CancellationError();
    }
    if (result.status && *result.status >= 200 && *result.status <= 299) {
        return entry;
    }
    // The transfer's own message wins. Without one, a 403 reads "PUT returned 403" and a missing
    // status reads "PUT returned no response".
    std::string reason = result.message.value_or(
        "PUT returned " + (result.status ? std::to_string(*result.status) : std::string("no response")));
    // The status is passed on as an optional, so the ladder also classifies the case of no
    // response.
    throw UploadFailure(UploadLadder::classify(result.status), std::move(reason), std::move(entry));
}

}  // namespace ruzovired
