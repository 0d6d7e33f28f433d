/*
 * Turns ad-hoc meeting calls into JSON requests, and the answers into a meeting, an outcome or a
 * typed error. Each call builds its body and hands it to send, where the API client's errors go
 * through translate and other exceptions pass unchanged. After that, mint decodes the answer,
 * while close, cancel and abort ignore it and take a normal return as success. For classify,
 * whatever the send throws is folded into a ClassificationOutcome, so a failed request passes
 * through translate first and outcome second.
 */
#include "consent/AdhocMeetingClient.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "consent/ConsentCodes.h"
#include "meetings/MeetingTimestamp.h"
#include "support/JsonNesting.h"
#include "support/StrictJson.h"
#include "support/SystemLog.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

// Filled by position: mint's {endpoint, true, false} is a recording start that is not retried,
// while a lone endpoint keeps both defaults. Swapping the two flags here would still compile but
// reverse their meaning at mint.
struct Send {
    RuzoviredEndpoint endpoint;
    bool isRecordingStart = false;
    bool retriesTransientFailures = true;
};

HTTPResponse send(OrvikAPIClient& api, const Send& how, const nlohmann::ordered_json& body,
                  std::stop_token stop) {
    const RuzoviredRequest request(how.endpoint, std::nullopt, strictjson::serialize(body), {}, {},
                                   how.isRecordingStart, how.retriesTransientFailures);
    try {
        return api.send(request, std::move(stop));
    } catch (const APIError& error) {
        // Throws a new AdhocMeetingError, so classify meets it in its typed handler and keeps
        // details such as the retry delay, which its catch-all would lose.
        throw AdhocMeetingClient::translate(error);
    }
}

AdhocMeeting decodeMeeting(const std::string& body) {
    const auto document = parseBoundedJson(body);
    // A key that is absent or holds something other than a string, such as null or 5, reads as
    // nullopt; the code below decides which keys are required.
    const auto stringAt = [&](const char* key) -> std::optional<std::string> {
        auto found = document.find(key);
        if (found == document.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    if (!document.is_object()) {
        throw AdhocMeetingError::malformedResponse("mint: missing meetingId/externalId");
    }
    auto meetingId = stringAt("meetingId");
    auto externalId = stringAt("externalId");
    if (!meetingId || !externalId) {
        throw AdhocMeetingError::malformedResponse("mint: missing meetingId/externalId");
    }
    const auto startsAt = stringAt("startsAt");
    // Only the two ids are required; an answer without a start or title still yields a meeting,
    // with those fields empty.
    return AdhocMeeting{std::move(*meetingId), std::move(*externalId),
                        startsAt ? MeetingTimestamp::parse(*startsAt) : std::nullopt, stringAt("title")};
}

// Only an object confirming exactly the revision sent counts as accepted.
bool confirms(const std::string& body, std::int64_t revision) {
    const auto document = parseBoundedJson(body);
    if (!document.is_object()) {
        return false;
    }
    const auto ok = document.find("ok");
    const auto confirmed = document.find("revision");
    // A missing "ok", false, or a non-boolean such as 1 or "true" all count as unconfirmed. The
    // type is tested before get<bool>, which would throw on another type.
    if (ok == document.end() || !ok->is_boolean() || !ok->get<bool>() || confirmed == document.end()) {
        return false;
    }
    // Unsigned values must be handled first, because is_number_integer is also true for them. Read
    // as int64_t, 18446744073709551615 would turn into -1 and match a revision of -1; here the
    // sign check rules that out before the unsigned comparison.
    if (confirmed->is_number_unsigned()) {
        return revision >= 0 && confirmed->get<std::uint64_t>() == static_cast<std::uint64_t>(revision);
    }
    // Reached by negative integers and non-integers; a float such as 3.0 is refused even when the
    // revision is 3.
    return confirmed->is_number_integer() && confirmed->get<std::int64_t>() == revision;
}

// Sorts a refused classification by status, looking at the code only for 409. An absent code
// equals neither text, so a bare 409 ends as transient, just as a 500 does.
ClassificationOutcome outcomeOfRejection(int status, const std::optional<std::string>& code) {
    switch (status) {
        case 400:
            return ClassificationOutcome::invalid();
        case 401:
        case 403:
            return ClassificationOutcome::authPaused();
        case 404:
            return ClassificationOutcome::notFound();
        case 409:
            if (code == "cancelled") {
                return ClassificationOutcome::cancelled();
            }
            if (code == "stale_revision") {
                return ClassificationOutcome::staleRevision();
            }
            break;
        default:
            break;
    }
    return ClassificationOutcome::transient();
}

}  // namespace

AdhocMeeting AdhocMeetingClient::mint(const Uuid& captureToken, const std::optional<std::string>& title,
                                      std::stop_token stop) const {
    nlohmann::ordered_json body;
    body["captureToken"] = asciiLowercase(captureToken.string());
    // Without a title the key is left out altogether instead of being sent as null.
    if (title) {
        body["title"] = *title;
    }
    const auto response =
        send(*api_, {RuzoviredEndpoint::mintAdhocMeeting, true, false}, body, std::move(stop));
    return decodeMeeting(response.body);
}

void AdhocMeetingClient::close(const std::string& externalId, const std::optional<std::string>& title,
                               bool end, std::stop_token stop) const {
    nlohmann::ordered_json body;
    body["externalId"] = externalId;
    if (title) {
        body["title"] = *title;
    }
    // The flag is sent only when true, so a close without it carries just the id and perhaps a
    // title.
    if (end) {
        body["end"] = true;
    }
    send(*api_, {RuzoviredEndpoint::closeAdhocMeeting}, body, std::move(stop));
}

void AdhocMeetingClient::cancel(const std::string& externalId, std::stop_token stop) const {
    nlohmann::ordered_json body;
    body["externalId"] = externalId;
    // Cancelling shares the endpoint with close; this flag is what tells the two requests apart.
    body["cancel"] = true;
    send(*api_, {RuzoviredEndpoint::closeAdhocMeeting}, body, std::move(stop));
}

void AdhocMeetingClient::abort(const std::string& externalId, std::stop_token stop) const {
    nlohmann::ordered_json body;
    body["externalId"] = externalId;
    send(*api_, {RuzoviredEndpoint::abortAdhocMeeting}, body, std::move(stop));
}

ClassificationOutcome AdhocMeetingClient::classify(const std::string& externalId, std::int64_t revision,
                                                   const std::optional<std::string>& title,
                                                   AdhocMeetingType type,
                                                   const std::optional<std::string>& dealId,
                                                   std::stop_token stop) const {
    nlohmann::ordered_json classification;
    // The server must echo this number: confirms compares it with the "revision" in the answer, so
    // an answer about revision 2 does not confirm revision 3.
    classification["revision"] = revision;
    classification["meetingType"] = std::string(wire(type));
    if (title) {
        classification["title"] = *title;
    }
    if (dealId) {
        classification["dealId"] = *dealId;
    }
    nlohmann::ordered_json body;
    body["externalId"] = externalId;
    body["classify"] = std::move(classification);

    // Stands when the send succeeds but the answer does not confirm the revision, so an unclear
    // success is never reported as ok.
    ClassificationOutcome result = ClassificationOutcome::transient();
    try {
        const auto response = send(*api_, {RuzoviredEndpoint::classifyAdhocMeeting}, body, std::move(stop));
        if (confirms(response.body, revision)) {
            result = ClassificationOutcome::ok();
        }
    } catch (const AdhocMeetingError& error) {
        result = outcome(error);
    } catch (...) {
        // A cancelled or otherwise failed send is simply not confirmed.
        result = ClassificationOutcome::transient();
    }
    SystemLog("adhoc-classify")
        .notice(fmt::format("adhoc-classify: revision {} \u2192 {}", revision, result.description()));
    return result;
}

// Picks the error kind from status and code together. For example, 403 with the readOnlySeat code
// becomes readOnlySeat, while 403 with an unknown code stays a plain rejection that keeps both
// values. Every 429 becomes rateLimited whatever its code, so none arrives at outcomeOfRejection
// from here.
AdhocMeetingError AdhocMeetingClient::translate(const APIError& error) {
    switch (error.kind()) {
        case APIError::Kind::rejected: {
            const int status = error.status();
            const auto& code = error.code();
            if (status == 429) {
                return AdhocMeetingError::rateLimited(error.retryAfter());
            }
            if (status == 409 && code == "capture_token_conflict") {
                return AdhocMeetingError::captureTokenConflict();
            }
            if (status == 403 && code == ConsentCodes::recordingDisabled) {
                return AdhocMeetingError::recordingDisabled();
            }
            if (status == 403 && code == ConsentCodes::readOnlySeat) {
                return AdhocMeetingError::readOnlySeat();
            }
            return AdhocMeetingError::rejected(status, code);
        }
        case APIError::Kind::badRequest:
            // The status is supplied here, and the error's text takes the place of a code, so
            // code() may hold a message. For classify this makes no difference, since 400 gives
            // invalid whatever the code.
            return AdhocMeetingError::rejected(400, error.text());
        case APIError::Kind::repairRequired:
        case APIError::Kind::unavailable:
        case APIError::Kind::illegalTransition:
            break;
    }
    return AdhocMeetingError::transport(error);
}

// Reduces an error to what a classification needs to know. Repair-required, recording-disabled and
// read-only-seat errors join 401 and 403 as authPaused, while other transport errors are
// transient.
ClassificationOutcome AdhocMeetingClient::outcome(const AdhocMeetingError& error) {
    using Kind = AdhocMeetingError::Kind;
    switch (error.kind()) {
        case Kind::rateLimited:
            return ClassificationOutcome::rateLimited(error.retryAfter());
        case Kind::rejected:
            return outcomeOfRejection(error.status(), error.code());
        case Kind::transport:
            return error.transportError() && error.transportError()->kind() == APIError::Kind::repairRequired
                       ? ClassificationOutcome::authPaused()
                       : ClassificationOutcome::transient();
        case Kind::recordingDisabled:
        case Kind::readOnlySeat:
            return ClassificationOutcome::authPaused();
        case Kind::malformedResponse:
        // Neither kind has an outcome of its own, so both fall through to transient.
        case Kind::captureTokenConflict:
            break;
    }
    return ClassificationOutcome::transient();
}

}  // namespace ruzovired
