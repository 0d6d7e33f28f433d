/*
 * Turns bytes into base64 text and back for two alphabets, the standard one with padding and the
 * URL-safe one without. The public functions only choose the alphabet and the padding rule; all
 * encoding shares one loop. Decoding takes two steps: the padding is checked and cut off, then the
 * characters become bytes again through a reverse table. Text that breaks a rule at either step
 * gives nothing rather than a partial result.
 */
#include "support/Base64.h"

#include <array>

namespace ruzovired {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
    std::string text;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            text += alphabet[(group >> shift) & 0x3F];
        }
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 0) {
        return text;
    }
    // One byte left needs two characters, two bytes need three; the low bits that no byte fills
    // stay zero, so "M" becomes "TQ" and, padded, "TQ==".
    std::uint32_t group = bytes[i] << 16;
    if (rest == 2) {
        group |= bytes[i + 1] << 8;
    }
    text += alphabet[(group >> 18) & 0x3F];
    text += alphabet[(group >> 12) & 0x3F];
    if (rest == 2) {
        text += alphabet[(group >> 6) & 0x3F];
    }
    if (pad) {
        text.append(3 - rest, '=');
    }
    return text;
}

std::array<int, 256> reverse(std::string_view alphabet) {
    std::array<int, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        // The cast keeps a character above 127 from becoming a negative index where char is
        // signed.
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    }
    return values;
}

// Decodes unpadded text; a final group of one character, or unused bits that are not zero, are
// not the encoding of anything.
std::optional<std::vector<std::uint8_t>> decodeUnpadded(std::string_view text,
                                                        const std::array<int, 256>& values) {
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value = values[static_cast<unsigned char>(c)];
        if (value < 0) {
            return std::nullopt;
        }
        // Old bits may fall off the top: at most 6 are still waiting when the next character comes
        // in.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    // Two trailing characters leave 4 unused bits, three leave 2. "TQ" decodes to "M", while "TR"
    // leaves a 1 among them and is refused, so no two unpadded texts give the same bytes.
    if ((buffer & ((1u << bits) - 1)) != 0) {
        return std::nullopt;
    }
    return bytes;
}

// Padding, when there is any, must bring the text to a multiple of four and be exactly what the
// last group needs.
std::optional<std::string_view> withoutPadding(std::string_view text, bool required) {
    // Text made only of "=" has no last data character, so its whole length counts as padding.
    auto end = text.find_last_not_of('=');
    std::size_t padding = end == std::string_view::npos ? text.size() : text.size() - end - 1;
    if (padding == 0) {
        // "TWE" passes for the URL-safe form but not for the standard one, which needs "TWE=".
        // Empty text passes both and decodes to no bytes.
        return (required && text.size() % 4 != 0) ? std::nullopt : std::optional(text);
    }
    if (padding > 2 || text.size() % 4 != 0) {
        return std::nullopt;
    }
    auto data = text.substr(0, text.size() - padding);
    if ((data.size() % 4) + padding != 4) {
        return std::nullopt;
    }
    return data;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text, std::string_view alphabet,
                                                bool paddingRequired) {
    // Both tables are built once, on the first call, and only read afterwards.
    static const auto standard = reverse(kStandard);
    static const auto urlSafe = reverse(kUrlSafe);
    auto data = withoutPadding(text, paddingRequired);
    if (!data) {
        return std::nullopt;
    }
    return decodeUnpadded(*data, alphabet == kStandard ? standard : urlSafe);
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    return encode(bytes, kStandard, true);
}
std::string base64Encode(std::string_view bytes) {
    return encode(bytesOf(bytes), kStandard, true);
}
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    return decode(text, kStandard, true);
}

std::string base64UrlEncode(std::span<const std::uint8_t> bytes) {
    return encode(bytes, kUrlSafe, false);
}
std::string base64UrlEncode(std::string_view bytes) {
    return encode(bytesOf(bytes), kUrlSafe, false);
}
std::optional<std::vector<std::uint8_t>> base64UrlDecode(std::string_view text) {
    return decode(text, kUrlSafe, false);
}

}  // namespace ruzovired
