#pragma once

#include <optional>
#include <string>

#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

// The Account pane's computed texts. Pure functions of their arguments; any thread.
struct AccountPaneText {
    using Instant = ZoneCalendar::Instant;

    // "Registered 3 Mar 2025 · last synced 2 hours ago"; either part alone (the second then
    // capitalised); nothing without either date.
    static std::optional<std::string> deviceDetail(std::optional<Instant> registeredAt,
                                                   std::optional<Instant> lastSeenAt, Instant now,
                                                   const ZoneCalendar& calendar);
    // "just now" within a minute either way; otherwise the largest whole unit, "3 days ago" or
    // "in 1 hour".
    static std::string relative(Instant date, Instant now);
};

}  // namespace ruzovired
