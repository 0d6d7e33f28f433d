#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruzovired {

// A finished request as a transport sends it: absolute URL, method, headers, body and the idle
// limit. Header names compare without regard to letter case, as HTTP has them.
struct URLRequest {
    using Header = std::pair<std::string, std::string>;

    std::string url;
    std::string method = "GET";
    std::optional<std::string> body;
    // In the order they were first set.
    std::vector<Header> headers;
    double timeoutInterval = 60;

    // Replaces a value set before under the same name (any letter case), else appends.
    void setHeader(std::string_view name, std::string_view value);
    std::optional<std::string> header(std::string_view name) const;

    friend bool operator==(const URLRequest&, const URLRequest&) = default;
};

}  // namespace ruzovired
