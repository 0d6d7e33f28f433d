#pragma once

#include <chrono>
#include <optional>

namespace ruzovired {

// The time rules of a meeting: it is taken to run until five minutes after its scheduled end, or
// four hours after its start when it has no end. Pure functions, safe from any thread.
struct MeetingWindow {
    using Instant = std::chrono::system_clock::time_point;

    static constexpr std::chrono::seconds endGrace{300};
    static constexpr std::chrono::seconds fallbackDuration{14'400};

    static Instant effectiveEnd(Instant startsAt, std::optional<Instant> endsAt) {
        return endsAt ? *endsAt + endGrace : startsAt + fallbackDuration;
    }

    // At or after the effective end.
    static bool hasEnded(Instant startsAt, std::optional<Instant> endsAt, Instant now) {
        return now >= effectiveEnd(startsAt, endsAt);
    }
};

}  // namespace ruzovired
