#pragma once

#include <cstdint>
#include <optional>

namespace ruzovired {

// What a change of a calendar's sharing would touch, as the server counts it: upcoming meetings and
// meetings affected. At least one count is present. A plain value.
struct CalendarVisibilityImpact {
    std::optional<std::int64_t> upcoming{};
    std::optional<std::int64_t> meetings{};

    bool operator==(const CalendarVisibilityImpact&) const = default;
};

}  // namespace ruzovired
