#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace ruzovired {

// When the meeting card's time line must be drawn again: from a first instant, each instant at which
// the relative time of the start reads differently; the first instant alone without a start. A
// plain value; pure.
struct HaloCardMetaSchedule {
    using Instant = std::chrono::system_clock::time_point;

    std::optional<Instant> startsAt;

    // The instant after `previous` at which to draw again; nothing without a start.
    std::optional<Instant> next(Instant previous) const;
    // The first `count` instants from `from` (fewer without a start).
    std::vector<Instant> entries(Instant from, std::size_t count) const;
};

}  // namespace ruzovired
