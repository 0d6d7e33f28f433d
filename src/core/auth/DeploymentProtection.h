#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

struct URLRequest;

// The hosting provider's protection in front of test deployments, passed with two headers when the
// build carries a bypass value.
struct DeploymentProtection {
    static constexpr std::string_view bypassHeader = "x-vercel-protection-bypass";
    static constexpr std::string_view setBypassCookieHeader = "x-vercel-set-bypass-cookie";

    // When the value is present and not empty sets the bypass header to it and the cookie header
    // to "false"; otherwise changes nothing.
    static void apply(const std::optional<std::string>& bypass, URLRequest& request);
    // A hint for the user when the body is an HTML page (what the protection's login page looks
    // like to an API client); nothing otherwise.
    static std::optional<std::string> diagnose(std::string_view body);
};

}  // namespace ruzovired
