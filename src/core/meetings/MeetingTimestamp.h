#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// The one rule set for turning the server's ISO-8601 text into instants and back: the internet
// date-time form ("2025-03-05T14:07:09Z", or with an offset "+02:00"), with or without a fraction of
// seconds. Instants are kept at millisecond precision.
struct MeetingTimestamp {
    using Instant = std::chrono::system_clock::time_point;

    // With a fraction first, then without; nothing for absent or empty text and for anything else
    // (no trimming: a date alone or a time without zone gives nothing), and for an instant the system
    // clock cannot hold.
    static std::optional<Instant> parse(std::optional<std::string_view> text);

    // Text with a fraction of seconds only.
    static std::optional<Instant> parseFractional(std::string_view text);
    // Text without a fraction of seconds only.
    static std::optional<Instant> parseWhole(std::string_view text);

    // "2025-03-05T14:07:09.123Z": what the application writes.
    static std::string fractionalString(Instant instant);
    // "2025-03-05T14:07:09Z".
    static std::string wholeString(Instant instant);
};

}  // namespace ruzovired
