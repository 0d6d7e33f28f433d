#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "auth/ClientBuild.h"
#include "auth/DeviceDates.h"
#include "auth/PairingOutcome.h"
#include "support/Url.h"

namespace ruzovired {

class CredentialStore;
class HTTPTransport;

// The last step of pairing: registers this computer as a device of the chosen workspace, stores
// the pairing items and reads them back before reporting the computer as paired. Sent directly
// through a transport: no throttle, retry, token refresh or device headers.
namespace DeviceRegistration {

inline constexpr std::size_t maxDeviceNameLength = 120;
inline constexpr std::size_t maxAppVersionLength = 40;

// What the server is told. The name and version are cut to their first 120 and 40 user-perceived
// characters; a cut never splits one.
struct RequestBody {
    RequestBody(std::string_view deviceName, std::string platform, std::string_view appVersion);

    std::string deviceName;
    std::string platform;
    std::string appVersion;

    // The JSON object; throws nlohmann's error when a text is not UTF-8.
    std::string encoded() const;

    friend bool operator==(const RequestBody&, const RequestBody&) = default;
};

// What a 201 answer holds; the two dates are optional.
struct ResponseBody {
    std::string deviceId;
    std::string deviceSecret;
    std::optional<std::string> registeredAt;
    std::optional<std::string> lastSeenAt;

    // Nothing when a required key is missing, a value has the wrong type, or the id or secret is empty.
    static std::optional<ResponseBody> decode(std::string_view json);

    friend bool operator==(const ResponseBody&, const ResponseBody&) = default;
};

// The body with platform "linux".
RequestBody truncatedBody(std::string_view deviceName, std::string_view appVersion);

// Never throws: the outcome carries everything. Nothing saved is removed when a later step fails;
// clearing is the caller's business.
PairingOutcome registerDevice(const Url& apiBaseURL, const std::string& accessToken, const std::string& orgId,
                              std::string_view deviceName, std::string_view appVersion,
                              CredentialStore& store, const std::optional<std::string>& protectionBypass,
                              HTTPTransport& transport,
                              const std::optional<std::string>& clientBuild = ClientBuild::current(),
                              std::stop_token stop = {});

// A read error counts as absent; an unparsable date is absent.
DeviceDates loadDates(CredentialStore& store);

// Each date that parses is stored exactly as received; an absent, empty or unparsable one deletes
// its item. Store errors are ignored.
void saveDates(const std::optional<std::string>& registeredAt, const std::optional<std::string>& lastSeenAt,
               CredentialStore& store);

}  // namespace DeviceRegistration
}  // namespace ruzovired
