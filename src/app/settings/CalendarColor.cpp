/*
 * Parses a calendar's colour text by hand, digit by digit, and gives up at the first character
 * that isn't hexadecimal.
 */
#include "settings/CalendarColor.h"

namespace ruzovired {

std::optional<QColor> colorFromCalendarHex(std::string_view hex) {
    if (hex.starts_with('#')) {
        hex.remove_prefix(1);
    }
    // Just one "#" was removed, so "##12345" passes this length check and fails at its second "#".
    if (hex.size() != 6) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : hex) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    // "#3366CC" gives 0x3366CC, split into red 51, green 102 and blue 204.
    return QColor::fromRgb(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                           static_cast<int>(value & 0xFF));
}

}  // namespace ruzovired
