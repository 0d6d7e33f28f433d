#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// The launch's configuration check, and the same check the build runs over the Info.plist it
// generates, so that a build never produces a bundle the program would refuse. Plain functions;
// they read the file and log nothing.
namespace InfoPlistValidation {

inline constexpr std::string_view refusalPrefix =
    "Refusing to launch: the bundled Info.plist failed validation — ";
inline constexpr std::string_view rebuildAdvice =
    "Rebuild with CMake, which checks the same rules when it builds.";

// Why the Info.plist at the path makes no valid configuration (no file counts as an empty
// dictionary), or nothing when it does: the validation error's description, or the reading error's.
std::optional<std::string> failure(const std::optional<std::filesystem::path>& file);

// The line a refused launch prints: the prefix, the reason, ". " and the advice.
std::string refusal(std::string_view reason);

}  // namespace InfoPlistValidation

}  // namespace ruzovired
