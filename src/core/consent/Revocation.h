#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace ruzovired {

// The server's answer to a revoke.
struct Revocation {
    using Instant = std::chrono::system_clock::time_point;

    std::string revocationId;
    std::string meetingId;
    Instant revokedAt;

    // Throws strictjson::DecodingError when a key is missing, of the wrong type, or `revokedAt` is
    // no instant ("not an ISO-8601 instant: " and the text).
    static Revocation decode(std::string_view json);

    friend bool operator==(const Revocation&, const Revocation&) = default;
};

}  // namespace ruzovired
