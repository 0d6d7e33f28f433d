#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace ruzovired {

// One small GET of a public https resource (an avatar, a company mark) on libcurl, on the calling
// thread. It sends no token, cookie or device header; redirects are followed only to https, at most
// 5; the whole transfer has a time limit; a body over `maxBytes` (by Content-Length or as it
// arrives) stops the transfer. Never throws.
struct HttpsGet {
    struct Options {
        std::chrono::seconds timeout{20};
        std::uint64_t maxBytes = 0;
        // A CA bundle to trust instead of the system's (tests).
        std::optional<std::string> caFile;
        std::stop_token stop;
    };
    struct Response {
        long status = 0;
        std::string body;
    };
    enum class Failure { refusedURL, tooLarge, transfer, cancelled };
    using Result = std::variant<Response, Failure>;

    static Result get(const std::string& url, const Options& options);
    // The same, telling how large a body refused as too large was: the length the server declared,
    // else the first byte past the limit.
    static Result get(const std::string& url, const Options& options, std::uint64_t& refusedBytes);
};

}  // namespace ruzovired
