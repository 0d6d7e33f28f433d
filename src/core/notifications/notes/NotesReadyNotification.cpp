/*
 * Rebuilds an address from the base's scheme, host and port plus the path, parses it, and compares
 * those parts with the base again; any path of the base itself is dropped.
 */
#include "notifications/notes/NotesReadyNotification.h"

namespace ruzovired {

std::optional<Url> NotesReadyNotification::webURL(std::string_view path, const Url& baseURL) {
    if (!path.starts_with("/") || path.starts_with("//")) {
        return std::nullopt;
    }
    std::string address = baseURL.scheme() + "://";
    // A bare IPv6 host needs brackets, or its colons would run into the port: "::1" becomes
    // "[::1]".
    const bool ipv6 = baseURL.host().find(':') != std::string::npos;
    address += ipv6 ? "[" + baseURL.host() + "]" : baseURL.host();
    if (baseURL.port()) {
        address += ":" + std::to_string(*baseURL.port());
    }
    address += path;
    auto resolved = Url::parse(address);
    if (!resolved || resolved->scheme() != baseURL.scheme() || resolved->host() != baseURL.host() ||
        resolved->port() != baseURL.port()) {
        return std::nullopt;
    }
    return resolved;
}

}  // namespace ruzovired
