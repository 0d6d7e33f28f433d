/*
 * Parses absolute URLs with libcurl, builds new ones on a base and percent-encodes text for use in
 * them. Parsing first checks the written form, then lets libcurl split the text, and copies the
 * parts into a Url beside the untouched original. joinURL assembles text from the base's parts and
 * sends it back through the same parse, so a joined URL meets the same rules. The encoders share
 * one loop and differ only in which bytes they keep.
 */
#include "support/Url.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

#include "support/Text.h"

namespace ruzovired {
namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    char* value = nullptr;
    // libcurl reports a part that is not there as an error code, which becomes nullopt here. A
    // returned string is allocated by libcurl and must go back through curl_free once copied.
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    curl_free(value);
    return text;
}

// libcurl lowercases the scheme; the scheme as written is what a report about it must show. Only
// text with a scheme, "://" and something before the path counts as written with a host.
std::optional<std::string> writtenScheme(std::string_view text) {
    auto separator = text.find("://");
    if (separator == std::string_view::npos || separator == 0) {
        return std::nullopt;
    }
    // libcurl would take "path" in "https:///path" for the host; a URL written so has none.
    auto authority = text.substr(separator + 3);
    if (authority.empty() || authority.find_first_of("/?#") == 0) {
        return std::nullopt;
    }
    return std::string(text.substr(0, separator));
}

std::string withoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return std::string(host);
}

std::string hostForUrl(const std::string& host) {
    // A colon in a host stored without brackets marks an IPv6 address. "::1" must become "[::1]"
    // again, or its colons would be read as a port separator.
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    auto scheme = writtenScheme(text);
    if (!scheme) {
        return std::nullopt;
    }
    UrlHandle handle(curl_url());
    if (!handle) {
        return std::nullopt;
    }
    std::string owned(text);
    // Dot segments stay as written: a path is never rewritten behind the caller's back.
    unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS;
    if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), flags) != CURLUE_OK) {
        return std::nullopt;
    }
    // Both readings must agree on the scheme. "HTTPS" passes because it is lowercased first, and a
    // missing libcurl scheme compares as unequal.
    if (part(handle.get(), CURLUPART_SCHEME) != asciiLowercase(*scheme)) {
        return std::nullopt;
    }
    auto host = part(handle.get(), CURLUPART_HOST);
    if (!host || host->empty()) {
        return std::nullopt;
    }
    Url url;
    url.text_ = std::move(owned);
    url.scheme_ = std::move(*scheme);
    url.host_ = withoutBrackets(*host);
    if (auto port = part(handle.get(), CURLUPART_PORT)) {
        url.port_ = std::stoi(*port);
    }
    url.path_ = part(handle.get(), CURLUPART_PATH).value_or("/");
    url.query_ = part(handle.get(), CURLUPART_QUERY).value_or("");
    url.fragment_ = part(handle.get(), CURLUPART_FRAGMENT).value_or("");
    return url;
}

Url joinURL(const Url& base, std::string_view path) {
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    std::string text = base.scheme() + "://" + hostForUrl(base.host());
    if (base.port()) {
        text += ":" + std::to_string(*base.port());
    }
    text += "/";
    text += path;
    // Parsing again fills in the parts of the new Url and turns a refused path into the exception
    // below.
    auto joined = Url::parse(text);
    if (!joined) {
        throw std::invalid_argument("path cannot be carried by a URL: " + std::string(path));
    }
    return *joined;
}

namespace {

bool isUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

template <typename Keep>
std::string percentEncodeExcept(std::string_view text, Keep keep) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    // Room for the worst case, where each byte grows to three characters.
    encoded.reserve(text.size() * 3);
    for (char c : text) {
        // A plain char may be negative from 0x80 up, and shifting it would then index outside
        // kDigits.
        auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            // The high half comes first: a space, 0x20, becomes "%20".
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace

std::string percentEncodePathSegment(std::string_view segment) {
    // ".." becomes "%2E%2E" while "v1.2" stays as it is. A "/" is encoded in either case, so the
    // result remains one segment.
    bool dotsOnly = segment == "." || segment == "..";
    return percentEncodeExcept(
        segment, [dotsOnly](unsigned char byte) { return isUnreserved(byte) && !(dotsOnly && byte == '.'); });
}

std::string percentEncode(std::string_view text) {
    return percentEncodeExcept(text, isUnreserved);
}

}  // namespace ruzovired
