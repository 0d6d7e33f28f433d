/*
 * Sends each consent operation as one JSON request and mirrors the outcome into the local ledger.
 * In mint, reassert and revoke an ordered body is built, perform sends it and translates API
 * errors, decodeAnswer reads the reply, and only then is the ledger written. A refused, failed or
 * undecodable call therefore leaves the ledger as it was. The reverse can happen: once the server
 * has acted, a failing ledger write reaches the caller in place of the answer.
 */
#include "consent/AuthorizationClient.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/HTTPResponse.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "consent/AuthorizationError.h"
#include "consent/ConsentRejection.h"
#include "consent/LedgerInstant.h"
#include "support/StrictJson.h"
#include "support/SystemLog.h"
#include "support/Text.h"
#include "support/Uuid.h"

namespace ruzovired {

namespace {

const SystemLog& consentLog() {
    static const SystemLog log("consent");
    return log;
}

// Separates refusals from delivery trouble: a refusal becomes a ConsentRejection that callers can
// inspect, while the kinds that break out of the switch travel whole inside a transport error.
AuthorizationError translated(const APIError& error) {
    switch (error.kind()) {
        case APIError::Kind::badRequest:
            // This kind is mapped as status 400. The dereference needs fromStatus to yield a
            // rejection for 400 whatever the text.
            return AuthorizationError::rejected(
                *ConsentRejection::fromStatus(400, error.text(), std::nullopt));
        case APIError::Kind::rejected:
            // Picked out before the general mapping because only this branch passes on retryAfter;
            // through fromStatus the wait would be lost.
            if (error.status() == 429) {
                return AuthorizationError::rejected(ConsentRejection::rateLimited(error.retryAfter()));
            }
            // A status that fromStatus does not map still ends as a rejection, with its status and
            // code kept.
            return AuthorizationError::rejected(
                ConsentRejection::fromStatus(error.status(), error.code(), std::nullopt)
                    .value_or(ConsentRejection::unexpected(error.status(), error.code())));
        case APIError::Kind::repairRequired:
        case APIError::Kind::unavailable:
        case APIError::Kind::illegalTransition:
            break;
    }
    return AuthorizationError::transport(error);
}

// Only DecodingError is converted. `what` becomes the prefix of the text, so a bad mint answer
// reads "mint: " followed by the decoder's own description.
template <class Answer>
Answer decodeAnswer(const std::string& body, const char* what) {
    try {
        return Answer::decode(body);
    } catch (const strictjson::DecodingError& error) {
        throw AuthorizationError::malformedResponse(std::string(what) + ": " + error.what());
    }
}

// The ledger must follow what the server did; a failed write is logged and handed to the caller.
template <class Write>
void writeLedger(Write write) {
    try {
        write();
    } catch (const std::exception& error) {
        consentLog().error(std::string("[ruzovired.consent] authorization store write failed: ") +
                           error.what());
        // A bare rethrow keeps the dynamic type, so the caller can still catch FileError.
        throw;
    }
}

RuzoviredRequest postRequest(RuzoviredEndpoint endpoint, const nlohmann::ordered_json& body,
                             bool isRecordingStart = false, bool retriesTransientFailures = true) {
    return RuzoviredRequest(endpoint, std::nullopt, strictjson::serialize(body), {}, {}, isRecordingStart,
                            retriesTransientFailures);
}

}  // namespace

AuthorizationClient::AuthorizationClient(std::shared_ptr<OrvikAPIClient> api,
                                         std::optional<AuthorizationStore> store,
                                         std::optional<std::string> deviceId)
    : api_(std::move(api)), store_(std::move(store)), deviceId_(std::move(deviceId)) {}

// Operations must send through here; calling api_ directly would let a raw APIError escape.
HTTPResponse AuthorizationClient::perform(const RuzoviredRequest& request, std::stop_token stop) const {
    try {
        return api_->send(request, std::move(stop));
    } catch (const APIError& error) {
        throw translated(error);
    }
}

RecordingAuthorization AuthorizationClient::adopt(RecordingAuthorization authorization,
                                                  const std::string& meetingExternalId,
                                                  std::optional<int> disclosureTextVersion) const {
    // The answer's own version wins and the argument only fills a gap: answer 3 with argument 2
    // keeps 3, no answer version gives 2.
    if (!authorization.disclosureTextVersion) {
        authorization.disclosureTextVersion = disclosureTextVersion;
    }
    // Overwrites whatever was decoded, also with nullopt when the client has no device id.
    authorization.mintedByDeviceId = deviceId_;
    if (store_) {
        // save gets its own copy, so a superseded flag it sets is not visible in the record
        // returned below; ask the store whether the authorization is usable.
        writeLedger([&] { store_->save(authorization, meetingExternalId); });
    }
    return authorization;
}

RecordingAuthorization AuthorizationClient::mint(const std::string& meetingExternalId,
                                                 int disclosureTextVersion, bool pressed,
                                                 std::stop_token stop) const {
    nlohmann::ordered_json body;
    strictjson::ObjectWriter writer(body);
    writer.string("meetingExternalId", meetingExternalId);
    writer.integer("disclosureTextVersion", disclosureTextVersion);
    // The request is flagged as a recording start, and `pressed` is inverted: true turns retries
    // of transient failures off.
    const auto response = perform(
        postRequest(RuzoviredEndpoint::recordingAuthorization, body, true, !pressed), std::move(stop));
    return adopt(decodeAnswer<RecordingAuthorization>(response.body, "mint"), meetingExternalId,
                 disclosureTextVersion);
}

// Uses the same endpoint as mint, with "reassertionOf" naming the record to replace. It keeps
// postRequest's defaults: no recording start, retries allowed.
RecordingAuthorization AuthorizationClient::reassert(const std::string& meetingExternalId,
                                                     const std::string& originalAuthorizationId,
                                                     std::optional<int> knownDisclosureVersion,
                                                     std::stop_token stop) const {
    nlohmann::ordered_json body;
    strictjson::ObjectWriter writer(body);
    writer.string("meetingExternalId", meetingExternalId);
    writer.string("reassertionOf", originalAuthorizationId);
    // An unknown version is left out of the body, and adopt then has no fallback either.
    if (knownDisclosureVersion) {
        writer.integer("disclosureTextVersion", *knownDisclosureVersion);
    }
    const auto response =
        perform(postRequest(RuzoviredEndpoint::recordingAuthorization, body), std::move(stop));
    return adopt(decodeAnswer<RecordingAuthorization>(response.body, "reassert"), meetingExternalId,
                 knownDisclosureVersion);
}

Revocation AuthorizationClient::revoke(const std::string& meetingExternalId, RevocationReason reason,
                                       std::stop_token stop) const {
    nlohmann::ordered_json body;
    strictjson::ObjectWriter writer(body);
    writer.string("meetingExternalId", meetingExternalId);
    writer.enumeration("reason", reason);
    const auto response =
        perform(postRequest(RuzoviredEndpoint::revokeRecordingAuthorization, body), std::move(stop));
    auto revocation = decodeAnswer<Revocation>(response.body, "revoke");
    // The tombstone takes the server's revokedAt rather than the local clock. Without a store the
    // revocation is still returned.
    if (store_) {
        writeLedger([&] { store_->markSuperseded(meetingExternalId, revocation.revokedAt); });
    }
    return revocation;
}

void AuthorizationClient::markDiscarded(const Uuid& discardId, const std::string& meetingExternalId,
                                        Instant discardedAt, std::stop_token stop) const {
    nlohmann::ordered_json body;
    strictjson::ObjectWriter writer(body);
    writer.string("discardId", asciiLowercase(discardId.string()));
    writer.string("meetingExternalId", meetingExternalId);
    writer.string("discardedAt", ledgerInstantText(discardedAt));
    // The answer is not decoded, so a successful send is enough whatever its body holds.
    perform(postRequest(RuzoviredEndpoint::markRecordingDiscarded, body), std::move(stop));
}

}  // namespace ruzovired
