#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// One HTTP answer as the transport received it, whatever its status.
struct HTTPResponse {
    using Headers = std::map<std::string, std::string>;

    int status = 0;
    std::string body;
    // Keys as the server sent them.
    Headers headers;

    // The server's short error code: the non-empty text of the body's JSON member "error".
    std::optional<std::string> errorMessage() const;
    // An exact key match first, else the first key equal to the name when both are lower-cased.
    std::optional<std::string> header(std::string_view name) const;

    friend bool operator==(const HTTPResponse&, const HTTPResponse&) = default;
};

}  // namespace ruzovired
