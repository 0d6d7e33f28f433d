/*
 * Registers this computer with the server and turns the result into a pairing outcome.
 * registerDevice encodes the request, sends it, sorts the answer by status, decodes a 201 body and
 * hands it to storeAnswer, which writes the credentials, reads them back and only then reports
 * success. The refresh token is not passed in: it must already be in the store when registration
 * runs. The server's dates are optional extras, and a failure to store them does not change the
 * outcome.
 */
#include "auth/DeviceRegistration.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <nlohmann/json.hpp>

#include <memory>

#include "auth/CredentialStore.h"
#include "auth/DeploymentProtection.h"
#include "auth/HTTPTransport.h"
#include "auth/PairingCopy.h"
#include "auth/URLRequest.h"
#include "meetings/MeetingTimestamp.h"
#include "support/JsonNesting.h"

namespace ruzovired::DeviceRegistration {
namespace {

struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
struct TextClose {
    void operator()(UText* text) const { utext_close(text); }
};

// The first `limit` grapheme clusters. UTF-8 UText indexes are byte offsets, so the cut lands on a
// byte boundary of the original text.
std::string firstGraphemes(std::string_view text, std::size_t limit) {
    UErrorCode status = U_ZERO_ERROR;
    // Declared before the iterator so that it is destroyed after it: once ubrk_setUText has run,
    // the iterator reads its text through this object.
    std::unique_ptr<UText, TextClose> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    std::unique_ptr<UBreakIterator, BreakIteratorClose> iterator(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
    // Without a usable break iterator the limit counts bytes instead of grapheme clusters.
    if (U_FAILURE(status)) {
        return std::string(text.substr(0, limit));
    }
    ubrk_setUText(iterator.get(), utext.get(), &status);
    if (U_FAILURE(status)) {
        return std::string(text.substr(0, limit));
    }
    int32_t boundary = ubrk_first(iterator.get());
    // Each step moves one cluster on. For "aéb" with a precomposed é and a limit of 2, the
    // boundary goes 0, 1, 3, and the first 3 bytes, "aé", are kept. Running out of clusters first
    // means the text is within the limit and is returned whole.
    for (std::size_t count = 0; count < limit; ++count) {
        int32_t next = ubrk_next(iterator.get());
        if (next == UBRK_DONE) {
            return std::string(text);
        }
        boundary = next;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(boundary)));
}

// Absent and null both give nothing; any other non-text value makes the body undecodable.
bool readOptionalText(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return true;
    }
    if (!found->is_string()) {
        return false;
    }
    out = found->get<std::string>();
    return true;
}

URLRequest makeRequest(const Url& apiBaseURL, const std::string& accessToken, const std::string& orgId,
                       const std::optional<std::string>& protectionBypass,
                       const std::optional<std::string>& clientBuild, std::string body) {
    URLRequest request;
    request.url = joinURL(apiBaseURL, "api/ruzovired/devices").string();
    request.method = "POST";
    request.timeoutInterval = 60;
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", "Bearer " + accessToken);
    request.setHeader("X-Orvik-Org", orgId);
    DeploymentProtection::apply(protectionBypass, request);
    ClientBuild::apply(clientBuild, request);
    request.body = std::move(body);
    return request;
}

// Stops at the first save that throws; items saved before it stay in the store.
bool saveAll(CredentialStore& store, const std::vector<std::pair<CredentialItem, std::string>>& items) {
    try {
        for (const auto& [item, value] : items) {
            store.save(item, value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Every item is read back even after one that failed, so a store that remembers answers ends up
// holding what the keyring holds for each of them rather than a value it may not have kept.
bool readsBack(CredentialStore& store, const std::vector<std::pair<CredentialItem, std::string>>& items) {
    bool intact = true;
    for (const auto& [item, value] : items) {
        try {
            // readBack stands left of the && on purpose: with intact first, an earlier mismatch
            // would short-circuit the call and skip the remaining items.
            intact = store.readBack(item) == value && intact;
        } catch (const std::exception&) {
            intact = false;
        }
    }
    return intact;
}

// An empty token counts as missing, and so does one that cannot be read; storeAnswer treats these
// cases alike and fails the pairing.
std::optional<std::string> storedRefreshToken(CredentialStore& store) {
    try {
        auto token = store.load(CredentialItem::refreshToken);
        if (token && !token->empty()) {
            return token;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// An absent or unparsable date deletes the cached one, so a date from an earlier registration does
// not linger beside a new device. The text is stored as the server sent it, and parsing here only
// checks it.
void saveDate(CredentialStore& store, CredentialItem item, const std::optional<std::string>& value) {
    try {
        if (value && MeetingTimestamp::parse(*value)) {
            store.save(item, *value);
        } else {
            store.deleteItem(item);
        }
    } catch (const std::exception&) {
        // A cached date is not worth failing over.
    }
}

// Absent, unreadable and unparsable dates all come back as nothing, so a caller cannot tell a
// locked keyring from a date that was never stored.
std::optional<std::chrono::system_clock::time_point> loadDate(CredentialStore& store, CredentialItem item) {
    try {
        auto text = store.load(item);
        if (!text) {
            return std::nullopt;
        }
        return MeetingTimestamp::parse(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

PairingOutcome failedWith(PairingCallbackError error) {
    return PairingOutcome::failed(std::move(error));
}

// Success needs three things in turn: all four values saved, all four read back equal, and a
// non-empty refresh token in the store. If one of them is missing the outcome is storeFailed, and
// values already written are not removed here.
PairingOutcome storeAnswer(const ResponseBody& answer, const std::string& accessToken,
                           const std::string& orgId, CredentialStore& store) {
    const bool saved = saveAll(store, {{CredentialItem::accessToken, accessToken},
                                       {CredentialItem::deviceId, answer.deviceId},
                                       {CredentialItem::deviceSecret, answer.deviceSecret},
                                       {CredentialItem::orgId, orgId}});
    // After a failed save the || skips the read-back, since the outcome is already decided.
    if (!saved || !readsBack(store, {{CredentialItem::deviceId, answer.deviceId},
                                     {CredentialItem::deviceSecret, answer.deviceSecret},
                                     {CredentialItem::accessToken, accessToken},
                                     {CredentialItem::orgId, orgId}})) {
        return failedWith(PairingCallbackError::storeFailed());
    }
    auto refreshToken = storedRefreshToken(store);
    if (!refreshToken) {
        return failedWith(PairingCallbackError::storeFailed());
    }
    // Runs after the credentials are confirmed; saveDate swallows store exceptions, so a lost date
    // cannot turn a finished pairing into a failure.
    saveDates(answer.registeredAt, answer.lastSeenAt, store);
    return PairingOutcome::paired(
        Credentials{accessToken, *refreshToken, answer.deviceId, answer.deviceSecret, orgId});
}

}  // namespace

// The device name and version are cut by grapheme clusters, so an accented letter or a joined
// emoji is kept or dropped whole when the break iterator works. The platform is taken as given.
RequestBody::RequestBody(std::string_view deviceName, std::string platform, std::string_view appVersion)
    : deviceName(firstGraphemes(deviceName, maxDeviceNameLength)),
      platform(std::move(platform)),
      appVersion(firstGraphemes(appVersion, maxAppVersionLength)) {}

// dump throws when a string is not valid UTF-8; registerDevice catches that before anything is
// sent.
std::string RequestBody::encoded() const {
    return nlohmann::json{{"deviceName", deviceName}, {"platform", platform}, {"appVersion", appVersion}}
        .dump();
}

std::optional<ResponseBody> ResponseBody::decode(std::string_view json) {
    auto object = parseBoundedJson(json);
    if (!object.is_object()) {
        return std::nullopt;
    }
    auto id = object.find("deviceId");
    auto secret = object.find("deviceSecret");
    // Both identity fields must be present as text; a number or null in either rejects the whole
    // body.
    if (id == object.end() || secret == object.end() || !id->is_string() || !secret->is_string()) {
        return std::nullopt;
    }
    ResponseBody body{id->get<std::string>(), secret->get<std::string>(), std::nullopt, std::nullopt};
    // An empty identity would be saved as paired and refused at the next call.
    if (body.deviceId.empty() || body.deviceSecret.empty()) {
        return std::nullopt;
    }
    // The dates may be missing or null, but a wrong type rejects the answer even when the identity
    // is good. Whether the text is a real date is checked later, in saveDate.
    if (!readOptionalText(object, "registeredAt", body.registeredAt) ||
        !readOptionalText(object, "lastSeenAt", body.lastSeenAt)) {
        return std::nullopt;
    }
    return body;
}

RequestBody truncatedBody(std::string_view deviceName, std::string_view appVersion) {
    return RequestBody(deviceName, std::string(ClientBuild::platform), appVersion);
}

// Outcomes by case: 401 and 403 give notPaired, a 201 with a usable body goes on to storage, and
// any other status is a failure carrying that number, so a 500 becomes tokenExchangeFailed(500).
// The store is not touched until a 201 has been decoded.
PairingOutcome registerDevice(const Url& apiBaseURL, const std::string& accessToken, const std::string& orgId,
                              std::string_view deviceName, std::string_view appVersion,
                              CredentialStore& store, const std::optional<std::string>& protectionBypass,
                              HTTPTransport& transport, const std::optional<std::string>& clientBuild,
                              std::stop_token stop) {
    std::string body;
    try {
        body = truncatedBody(deviceName, appVersion).encoded();
    } catch (const std::exception&) {
        // The request text could not be built, so no request goes out.
        return failedWith(PairingCallbackError::notConfigured());
    }
    HTTPResponse response;
    try {
        response = transport.send(
            makeRequest(apiBaseURL, accessToken, orgId, protectionBypass, clientBuild, body), stop);
    } catch (...) {
        // No status is available here, so -1 takes its place, which no HTTP answer uses. The catch
        // covers whatever is thrown while the request is built or sent, not just std::exception.
        return failedWith(PairingCallbackError::tokenExchangeFailed(-1));
    }
    if (response.status == 401 || response.status == 403) {
        return PairingOutcome::notPaired(std::string(PairingCopy::notPairedMessage));
    }
    if (response.status != 201) {
        return failedWith(PairingCallbackError::tokenExchangeFailed(response.status));
    }
    auto answer = ResponseBody::decode(response.body);
    if (!answer) {
        // Carrying 201, a success status, in a failure marks an answer that arrived but could not
        // be decoded.
        return failedWith(PairingCallbackError::tokenExchangeFailed(201));
    }
    return storeAnswer(*answer, accessToken, orgId, store);
}

// The two dates are loaded separately, so one that cannot be read does not hide the other.
DeviceDates loadDates(CredentialStore& store) {
    return DeviceDates{loadDate(store, CredentialItem::deviceRegisteredAt),
                       loadDate(store, CredentialItem::deviceLastSeenAt)};
}

// Passing nothing for a date is not a no-op: it deletes the cached value. Callers that want to
// keep an earlier date must pass it again.
void saveDates(const std::optional<std::string>& registeredAt, const std::optional<std::string>& lastSeenAt,
               CredentialStore& store) {
    saveDate(store, CredentialItem::deviceRegisteredAt, registeredAt);
    saveDate(store, CredentialItem::deviceLastSeenAt, lastSeenAt);
}

}  // namespace ruzovired::DeviceRegistration
