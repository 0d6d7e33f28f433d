#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ruzovired::testing {

// Whole-second UTC dates around the ends of what the system clock holds (nanoseconds in 64 bits),
// with the seconds since 1970 each must read as, or nothing when the clock cannot hold it. Every
// date parser must agree on these: a date beyond the clock must never wrap round to another date.
struct ClockEdgeDate {
    std::string_view name;
    std::string_view text;
    std::optional<std::int64_t> unixSeconds;
};

inline const std::vector<ClockEdgeDate>& clockEdgeDates() {
    static const std::vector<ClockEdgeDate> cases{
        {"the earliest whole second", "1677-09-21T00:12:44Z", -9223372036},
        {"one second before the earliest", "1677-09-21T00:12:43Z", std::nullopt},
        {"the latest whole second", "2262-04-11T23:47:16Z", 9223372036},
        {"one second after the latest", "2262-04-11T23:47:17Z", std::nullopt},
        {"the first four-digit day", "0000-01-01T00:00:00Z", std::nullopt},
        {"the last four-digit day", "9999-12-31T23:59:59Z", std::nullopt},
        {"a date that used to wrap to 1715", "2300-01-01T00:00:00Z", std::nullopt},
        {"a date that used to wrap to 2184", "1600-01-01T00:00:00Z", std::nullopt},
        {"a parked date from a damaged record", "1012-03-14T09:26:53Z", std::nullopt},
    };
    return cases;
}

inline std::optional<std::chrono::system_clock::time_point> expectedInstant(const ClockEdgeDate& edge) {
    if (!edge.unixSeconds) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(*edge.unixSeconds));
}

}  // namespace ruzovired::testing
