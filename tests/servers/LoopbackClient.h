#pragma once

#include <memory>
#include <optional>
#include <string>

#include "auth/CredentialStore.h"
#include "auth/OrvikAPIClient.h"
#include "auth/RequestThrottle.h"
#include "auth/TokenRefresher.h"
#include "auth/URLSessionTransport.h"
#include "core/auth/ClientTestKit.h"
#include "servers/LoopbackServer.h"
#include "support/Url.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired::testing {

// What a paired device's API client needs to talk to a loopback server over real HTTP: the real
// transport and token refresher, with a fake clock and a manual sleeper so that neither retries nor
// the throttle ever wait for real. Every client it makes shares these pieces.
class LoopbackClient {
  public:
    // The auth provider's client key that the refresher sends.
    static constexpr const char* anonKey = "loopback-anon-key-2d7e";

    // The refresher asks `server` for new tokens.
    LoopbackClient(const LoopbackServer& server, std::shared_ptr<CredentialStore> credentials);
    // The refresher asks the auth provider at that URL, through the transport every client uses.
    LoopbackClient(Url authProviderURL, std::shared_ptr<CredentialStore> credentials,
                   std::shared_ptr<URLSessionTransport> transport);

    // A client of the paired device whose base URL is the server's, or `base` when given.
    std::shared_ptr<OrvikAPIClient> client(int maxTransientRetries = 5,
                                           std::optional<std::string> clientBuild = std::nullopt,
                                           std::optional<std::string> base = std::nullopt) const;

    std::shared_ptr<CredentialStore> credentials;
    std::shared_ptr<URLSessionTransport> transport = std::make_shared<URLSessionTransport>();
    std::shared_ptr<FakeMonotonicClock> clock = std::make_shared<FakeMonotonicClock>(0);
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::shared_ptr<RequestThrottle> throttle = std::make_shared<RequestThrottle>(5, clock, sleeper);
    std::shared_ptr<CapturingEventLog> events = std::make_shared<CapturingEventLog>();
    std::shared_ptr<TokenRefresher> refresher;

  private:
    Url serverURL_;
};

}  // namespace ruzovired::testing
