/*
 * Wires one token refresher to shared credentials, transport and fake clock, then hands those same
 * pieces to the API clients it makes. The constructor taking a server delegates to the one taking
 * a URL, so the refresher is built in one place.
 */
#include "servers/LoopbackClient.h"

#include <utility>

#include "auth/PerformRefresh.h"

namespace ruzovired::testing {

LoopbackClient::LoopbackClient(const LoopbackServer& server, std::shared_ptr<CredentialStore> credentials)
    : LoopbackClient(*Url::parse(server.baseURL()), std::move(credentials),
                     std::make_shared<URLSessionTransport>()) {}

LoopbackClient::LoopbackClient(Url authProviderURL, std::shared_ptr<CredentialStore> credentials,
                               std::shared_ptr<URLSessionTransport> transport)
    : credentials(std::move(credentials)),
      transport(std::move(transport)),
      serverURL_(std::move(authProviderURL)) {
    // Built in the body because it needs members that are ready only by then; `this->` matters, as
    // the parameters of the same names have been moved from.
    refresher = TokenRefresher::create(this->credentials, clock, events,
                                       makePerformRefresh(this->transport, serverURL_, anonKey));
}

std::shared_ptr<OrvikAPIClient> LoopbackClient::client(int maxTransientRetries,
                                                       std::optional<std::string> clientBuild,
                                                       std::optional<std::string> base) const {
    // `base` must be a parsable URL. It redirects API requests only: token refreshes still go to
    // serverURL_.
    const Url baseURL = base ? *Url::parse(*base) : serverURL_;
    return std::make_shared<OrvikAPIClient>(baseURL, credentials, transport, refresher, throttle, clock,
                                            PairingState::paired, maxTransientRetries, std::nullopt,
                                            std::move(clientBuild), nullptr, sleeper);
}

}  // namespace ruzovired::testing
