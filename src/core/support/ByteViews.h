#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ruzovired {

// The same bytes seen as text or as raw bytes, without a copy: sealed files are bytes, their
// plaintext is often JSON text.
inline std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace ruzovired
