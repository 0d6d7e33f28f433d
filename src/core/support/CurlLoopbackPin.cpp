/*
 * Restricts a libcurl handle to loopback connections in three ways: proxies are switched off,
 * localhost names get fixed addresses, and a callback checks the address of each socket before
 * opening it. The callback judges the resolved address, so it also covers hosts that are not
 * pinned by name.
 */
#include "support/CurlLoopbackPin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "support/Text.h"

namespace ruzovired {

namespace {

bool isLoopbackAddress(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            return v6.s6_addr[12] == 127;
        }
        return IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

bool isLocalhostName(std::string_view host) {
    const std::string lowered = asciiLowercase(std::string(host));
    // The leading dot matters: "app.localhost" matches, "notlocalhost" does not.
    return lowered == "localhost" || lowered.ends_with(".localhost");
}

curl_socket_t openLoopbackSocket(void*, curlsocktype, curl_sockaddr* address) {
    if (!isLoopbackAddress(&address->addr)) {
        // Without a socket libcurl cannot connect to this address.
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
}

}  // namespace

void CurlLoopbackPin::apply(CURL* easy, const Url& url) {
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openLoopbackSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, nullptr);
    if (!isLocalhostName(url.host())) {
        return;
    }
    const int port = url.port().value_or(asciiLowercase(url.scheme()) == "https" ? 443 : 80);
    const std::string pin = url.host() + ":" + std::to_string(port) + ":127.0.0.1,[::1]";
    resolve_.reset(curl_slist_append(nullptr, pin.c_str()));
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_.get());
}

}  // namespace ruzovired
