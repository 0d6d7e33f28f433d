#include "auth/DeviceStatus.h"

#include <nlohmann/json.hpp>

#include "auth/CredentialStore.h"
#include "auth/DeviceRegistration.h"
#include "auth/DeviceStatusError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RuzoviredRequest.h"
#include "meetings/MeetingTimestamp.h"
#include "support/JsonNesting.h"

namespace ruzovired {
namespace {

std::optional<std::string> storedDeviceId(CredentialStore& store) {
    try {
        return store.load(CredentialItem::deviceId);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The key must be there; null gives no date, text is taken as received, anything else is malformed.
std::optional<std::string> dateMember(const nlohmann::json& body, const char* key) {
    auto found = body.find(key);
    if (found == body.end() || !(found->is_null() || found->is_string())) {
        throw DeviceStatusError::malformedResponse();
    }
    if (found->is_null()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::optional<RuzoviredIdentity> identityIn(const nlohmann::json& body) {
    auto me = body.find("me");
    if (me == body.end()) {
        return std::nullopt;
    }
    return RuzoviredIdentity::decode(*me);
}

}  // namespace

DeviceStatus::DeviceStatus(std::shared_ptr<OrvikAPIClient> api, std::shared_ptr<CredentialStore> store)
    : api_(std::move(api)), store_(std::move(store)) {}

DeviceStatusResult DeviceStatus::refresh(std::stop_token stop) {
    auto deviceBefore = storedDeviceId(*store_);
    HTTPResponse response = api_->send(RuzoviredRequest(RuzoviredEndpoint::deviceStatus), stop);
    auto body = parseBoundedJson(response.body);
    if (!body.is_object()) {
        throw DeviceStatusError::malformedResponse();
    }
    auto registeredAt = dateMember(body, "registeredAt");
    auto lastSeenAt = dateMember(body, "lastSeenAt");
    auto identity = identityIn(body);
    // The answer belongs to a device this computer no longer is when a sign-out (or a new pairing)
    // happened while it was in flight.
    if (!deviceBefore || storedDeviceId(*store_) != deviceBefore) {
        throw DeviceStatusError::signedOutMeanwhile();
    }
    DeviceRegistration::saveDates(registeredAt, lastSeenAt, *store_);
    if (identity) {
        RuzoviredIdentity::persist(identity, *store_);
    }
    return DeviceStatusResult{
        DeviceDates{MeetingTimestamp::parse(registeredAt), MeetingTimestamp::parse(lastSeenAt)}, identity};
}

}  // namespace ruzovired
