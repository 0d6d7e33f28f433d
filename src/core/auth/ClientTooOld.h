#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

struct HTTPResponse;

// The server's refusal of an outdated build (HTTP 426, "client_too_old").
struct ClientTooOld {
    static constexpr int status = 426;
    static constexpr std::string_view code = "client_too_old";

    std::optional<std::int64_t> minBuild;
    // An https address with a host; anything else is dropped when decoding.
    std::optional<std::string> downloadURL;

    // The maker's download page, opened when the refusal named no address and no in-app update
    // is offered. Fixed at build time.
    static std::string_view fallbackDownloadURL();

    // A value when the answer is a 426 whose error code is "client_too_old"; nothing otherwise.
    static std::optional<ClientTooOld> decode(const HTTPResponse& response);

    friend bool operator==(const ClientTooOld&, const ClientTooOld&) = default;
};

}  // namespace ruzovired
