/*
 * Creates, reads and writes 128-bit identifiers held as 16 bytes in text order. Random ones get
 * their version and variant bits set after the bytes are drawn. Parsing accepts either letter case
 * and string() writes upper case, so parsing and writing again normalizes the text.
 */
#include "support/Uuid.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace ruzovired {
namespace {

// Offsets into the 36-character text, not into the bytes.
constexpr bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

Uuid Uuid::random() {
    Bytes bytes{};
    // RAND_bytes returns 1 only on success; any other result must not become an identifier, since
    // the bytes could be predictable or still zero.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("RAND_bytes failed");
    }
    // The high half is replaced and the low half stays random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // The top two bits become 10: 0xFF becomes 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // 36 characters less 4 hyphens leave 32 digits, so `nibble` / 2 below never passes index 15.
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            continue;
        }
        int value = hexValue(text[i]);
        if (value < 0) {
            return std::nullopt;
        }
        // The first digit of a pair fills the high half and the second joins it: "E6" gives 0xE0,
        // then 0xE6.
        bytes[nibble / 2] =
            static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::string() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Byte indexes here: 4, 6, 8 and 10 bytes are 8, 12, 16 and 20 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kDigits[bytes_[i] >> 4];
        text += kDigits[bytes_[i] & 0x0F];
    }
    return text;
}

}  // namespace ruzovired
