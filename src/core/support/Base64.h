#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// Standard base64 with "=" padding.
std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
// Strict: only the standard alphabet, padding to a multiple of four and only at the end, unused
// bits zero. Nothing for anything else.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// The URL-safe alphabet ("-" and "_"), without padding.
std::string base64UrlEncode(std::span<const std::uint8_t> bytes);
std::string base64UrlEncode(std::string_view bytes);
// The URL-safe alphabet; padding is optional but must be right when present.
std::optional<std::vector<std::uint8_t>> base64UrlDecode(std::string_view text);

}  // namespace ruzovired
