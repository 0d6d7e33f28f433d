#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "auth/HTTPResponse.h"
#include "auth/TokenRefresher.h"
#include "support/Url.h"

namespace ruzovired {

class HTTPTransport;

// The application's refresh exchange with the auth provider: one POST to "auth/v1/token" with
// "grant_type" "refresh_token", the anonymous key and the refresh token in a JSON body. Returns the
// answer whatever its status; throws what the transport throws (TransportError, CancellationError)
// or the JSON encoder's error. Never reads or writes the credential store.
HTTPResponse performRefresh(HTTPTransport& transport, const Url& authProviderURL, std::string_view anonKey,
                            const std::string& refreshToken, std::stop_token stop = {});

// The exchange bound to one transport and configuration, as the token refresher takes it.
TokenRefresher::PerformRefresh makePerformRefresh(std::shared_ptr<HTTPTransport> transport,
                                                  Url authProviderURL, std::string anonKey);

}  // namespace ruzovired
