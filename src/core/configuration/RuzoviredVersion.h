#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "InfoPlist.h"

namespace ruzovired {

// The one-line version text of the Settings window, such as "0.4.2 (4002) · abc1234". Lengths are
// counted in characters as the user sees them, not in bytes.
namespace RuzoviredVersion {

inline constexpr std::size_t maxLength = 40;
inline constexpr std::string_view gitSHAInfoKey = InfoPlistKey::gitSHA;
inline constexpr std::string_view devSuffix = "-dev";

// Trimmed; nothing when empty or longer than maxLength.
std::optional<std::string> normalized(std::optional<std::string_view> text);

// "short (build)", the short version or the build alone, with the revision after " · " (or in the
// build's place for a "-dev" version) when it is 7 to 12 lowercase hexadecimal digits and fits.
std::optional<std::string> display(std::optional<std::string_view> shortVersion,
                                   std::optional<std::string_view> build,
                                   std::optional<std::string_view> gitSHA);

// display() of the dictionary's version entries; entries that are missing or not text count as
// absent, as does every entry of an absent dictionary.
std::optional<std::string> bundleDisplay(const PlistDictionary* info);

}  // namespace RuzoviredVersion

}  // namespace ruzovired
