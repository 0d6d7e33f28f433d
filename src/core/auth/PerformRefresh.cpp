/*
 * Sends one refresh request to the auth provider, and packs that call into a function object that
 * needs only the refresh token.
 */
#include "auth/PerformRefresh.h"

#include <nlohmann/json.hpp>

#include "auth/HTTPTransport.h"
#include "auth/URLRequest.h"

namespace ruzovired {

HTTPResponse performRefresh(HTTPTransport& transport, const Url& authProviderURL, std::string_view anonKey,
                            const std::string& refreshToken, std::stop_token stop) {
    URLRequest request;
    request.url = joinURL(authProviderURL, "auth/v1/token").string() + "?grant_type=refresh_token";
    request.method = "POST";
    request.timeoutInterval = 60;
    request.setHeader("Content-Type", "application/json");
    request.setHeader("apikey", anonKey);
    // dump() escapes quotes and backslashes in the token. It throws on invalid UTF-8, before
    // anything is sent.
    request.body = nlohmann::json{{"refresh_token", refreshToken}}.dump();
    return transport.send(request, stop);
}

TokenRefresher::PerformRefresh makePerformRefresh(std::shared_ptr<HTTPTransport> transport,
                                                  Url authProviderURL, std::string anonKey) {
    // The lambda owns its share of the transport and its own URL and key, so it can outlive the
    // caller's. It passes no stop token, so the default one, which never requests a stop, applies.
    return [transport = std::move(transport), url = std::move(authProviderURL),
            key = std::move(anonKey)](const std::string& refreshToken) {
        return performRefresh(*transport, url, key, refreshToken);
    };
}

}  // namespace ruzovired
