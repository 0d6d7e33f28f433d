#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// An absolute URL checked by libcurl's parser. The text is kept exactly as given; the parts are
// read from it. Only URLs written with a scheme, "://" and a host parse.
class Url {
  public:
    static std::optional<Url> parse(std::string_view text);

    // As written, letter case included.
    const std::string& scheme() const { return scheme_; }
    // Without the brackets of an IPv6 address.
    const std::string& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    // Still percent-encoded; "/" when the URL has no path.
    const std::string& path() const { return path_; }
    // Without the "?" / "#"; empty when there is none.
    const std::string& query() const { return query_; }
    const std::string& fragment() const { return fragment_; }
    // The URL as it was given.
    const std::string& string() const { return text_; }

    bool operator==(const Url& other) const { return text_ == other.text_; }

  private:
    Url() = default;

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<int> port_;
    std::string path_;
    std::string query_;
    std::string fragment_;
};

// The base's scheme, host and port, then "/" and the path (its own leading slashes dropped), taken
// as text without resolving "." or "..". The base's path, query and fragment are not kept, so a
// base with or without a trailing slash gives the same URL. Throws std::invalid_argument when the
// path holds characters a URL cannot carry (encode ids with percentEncodePathSegment first).
Url joinURL(const Url& base, std::string_view path);

// Every byte but the unreserved characters (letters, digits, "-", ".", "_", "~") as %XX; a segment
// that is "." or ".." has its dots encoded too, so it can never climb the path.
std::string percentEncodePathSegment(std::string_view segment);

// Every byte outside the unreserved characters (A-Z a-z 0-9 - . _ ~) as %XX, upper-case hex: a query
// name or value then reads back exactly as sent ("+" included).
std::string percentEncode(std::string_view text);

}  // namespace ruzovired
