#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace ruzovired {

// Why a document of the update server (the feed, its signature or an archive) did not arrive whole:
// the address was refused, the server could not be reached or answered with an error status, the
// body passed its limit, a redirect left https or went on too long, or a signed feed was no feed.
// what() is the description.
class UpdateFetchError : public std::runtime_error {
  public:
    struct RefusedURL {
        std::string url;
        bool operator==(const RefusedURL&) const = default;
    };
    struct Unreachable {
        std::string url;
        std::string detail;
        bool operator==(const Unreachable&) const = default;
    };
    struct HTTPStatus {
        std::string url;
        int status = 0;
        bool operator==(const HTTPStatus&) const = default;
    };
    struct TooLarge {
        std::string url;
        std::uint64_t limit = 0;
        bool operator==(const TooLarge&) const = default;
    };
    struct RefusedRedirect {
        std::string url;
        bool operator==(const RefusedRedirect&) const = default;
    };
    struct TooManyRedirects {
        std::string url;
        bool operator==(const TooManyRedirects&) const = default;
    };
    struct NotAFeed {
        std::string detail;
        bool operator==(const NotAFeed&) const = default;
    };
    using Case = std::variant<RefusedURL, Unreachable, HTTPStatus, TooLarge, RefusedRedirect,
                              TooManyRedirects, NotAFeed>;

    explicit UpdateFetchError(Case which);

    const Case& which() const { return which_; }

  private:
    Case which_;
};

}  // namespace ruzovired
