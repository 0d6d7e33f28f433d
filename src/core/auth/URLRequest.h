#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruzovired {

// A finished request as a transport sends it: absolute URL, method, headers, body, the idle limit and
// the limit of the whole exchange. Header names compare without regard to letter case, as HTTP has
// them.
struct URLRequest {
    using Header = std::pair<std::string, std::string>;

    std::string url;
    std::string method = "GET";
    std::optional<std::string> body;
    // In the order they were first set.
    std::vector<Header> headers;
    // Seconds the line may stay idle (connecting, or with no byte moving) before the request fails.
    double timeoutInterval = 60;
    // Seconds the whole exchange may take, from connecting to the answer's last byte, however
    // steadily the bytes come: a server that drips its answer cannot hold a request for longer.
    // None: twice the idle limit.
    std::optional<double> deadlineInterval;

    // The whole exchange's limit in effect.
    double deadline() const { return deadlineInterval.value_or(2 * timeoutInterval); }

    // Replaces a value set before under the same name (any letter case), else appends.
    void setHeader(std::string_view name, std::string_view value);
    std::optional<std::string> header(std::string_view name) const;

    friend bool operator==(const URLRequest&, const URLRequest&) = default;
};

}  // namespace ruzovired
