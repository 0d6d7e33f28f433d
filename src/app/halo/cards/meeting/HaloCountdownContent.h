#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

class HaloSurface;

// What the stand-alone pre-roll countdown shows: the seconds left, when consent was acknowledged,
// and the account for the who line. A plain value; each count is a new value.
struct HaloCountdownContent {
    using Instant = std::chrono::system_clock::time_point;

    std::int64_t remaining = 0;
    Instant acknowledgedAt{};
    std::optional<std::string> workspaceName{};
    std::optional<RuzoviredIdentity> identity{};
    ZoneCalendar calendar;

    // The countdown a surface shows without a meeting card; nothing for any other surface.
    static std::optional<HaloCountdownContent> of(const HaloSurface& surface, ZoneCalendar calendar);

    // "Starting in 3, Consent acknowledged 09:05".
    std::string accessibilityLabel() const;
};

}  // namespace ruzovired
