// The deals client and the item-action client over one answer of the workspace server (its status
// chosen by the first byte, its body the rest), and the item-action body built around the same
// text as an id. A list either holds only deals with a uuid and a name or is refused as the deals
// client refuses; an action either completes or fails with the API client's error; a body either
// names exactly the id it was given or is refused before anything is sent.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RequestThrottle.h"
#include "auth/TokenRefresher.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "auth/doubles/StubTransport.h"
#include "consent/AdhocMeetingError.h"
#include "meetings/clients/ItemActionClient.h"
#include "meetings/clients/RuzoviredDealsClient.h"
#include "support/JsonNesting.h"
#include "support/Text.h"
#include "support/Uuid.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualSleeper.h"

namespace {

using namespace ruzovired;

constexpr int kStatuses[] = {200, 201, 204, 400, 401, 403, 404, 409, 422, 429, 500, 503};

HTTPResponse answerOf(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return HTTPResponse{200, "", {}};
    }
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    return HTTPResponse{kStatuses[data[0] % std::size(kStatuses)], body, {{"Retry-After", body}}};
}

// A paired API client whose every request gets the answer, and whose refresh is refused.
std::shared_ptr<OrvikAPIClient> apiAnswering(const HTTPResponse& answer) {
    auto store = std::make_shared<InMemoryCredentialStore>();
    store->save(CredentialItem::accessToken, "at-1");
    store->save(CredentialItem::refreshToken, "rt-1");
    store->save(CredentialItem::deviceId, "dev-1");
    store->save(CredentialItem::deviceSecret, "secret-1");
    store->save(CredentialItem::orgId, "org-1");
    auto clock = std::make_shared<ManualClock>(100);
    auto sleeper = std::make_shared<ManualSleeper>();
    auto refresher = TokenRefresher::create(store, clock, nullptr, [](const std::string&) {
        return HTTPResponse{400, R"({"error":"invalid_grant"})", {}};
    });
    return std::make_shared<OrvikAPIClient>(
        *Url::parse("https://api.example.com/"), store, std::make_shared<StubTransport>(answer), refresher,
        std::make_shared<RequestThrottle>(5, clock, sleeper), clock, PairingState::paired, 1, std::nullopt,
        std::nullopt, nullptr, sleeper, [](double lower, double) { return lower; });
}

void listDeals(const std::shared_ptr<OrvikAPIClient>& api) {
    try {
        for (const auto& deal : RuzoviredDealsClient(api).list()) {
            if (!Uuid::parse(deal.id) || trimWhitespace(deal.name).empty()) {
                std::abort();
            }
        }
    } catch (const AdhocMeetingError&) {
    }
}

void actOnItem(const std::shared_ptr<OrvikAPIClient>& api) {
    try {
        ItemActionClient(api).done(Whisper::Ref::signal("S"), "M", {});
    } catch (const APIError&) {
    }
}

// The body names the id it was given, under the key of its kind, and nothing else as a ref.
void encodeAround(const std::string& text) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1741944413));
    try {
        const auto body = ItemActionClient::body(Whisper::Ref::task(text), "snooze", at, text);
        const auto json = parseBoundedJson(body);
        if (json.at("ref").size() != 1 || json.at("ref").at("taskId") != text ||
            json.at("meetingExternalId") != text) {
            std::abort();
        }
    } catch (const APIError& error) {
        if (error.kind() != APIError::Kind::badRequest) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto answer = answerOf(data, size);
    listDeals(apiAnswering(answer));
    actOnItem(apiAnswering(answer));
    encodeAround(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
