#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

struct URLRequest;

// The platform and build this application tells the server, so the server can refuse an
// outdated build.
struct ClientBuild {
    static constexpr std::string_view platform = "linux";
    static constexpr std::string_view platformHeader = "X-Orvik-Platform";
    static constexpr std::string_view buildHeader = "X-Orvik-Build";

    // Trimmed of white space and line breaks; 1 to 15 ASCII decimal digits, else nothing.
    static std::optional<std::string> normalized(const std::optional<std::string>& build);
    // The normalised build number of the loaded application configuration.
    static std::optional<std::string> current();
    // Sets the platform header and, when the normalised build exists, the build header.
    static void apply(const std::optional<std::string>& build, URLRequest& request);
};

}  // namespace ruzovired
