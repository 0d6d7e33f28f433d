#pragma once

#include <optional>
#include <string>

#include "settings/calendars/CalendarSharing.h"

namespace ruzovired {

// One calendar of the visible-calendars choice as the Settings window shows it. A plain value,
// equal when all nine fields are.
struct VisibleCalendar {
    std::string id;
    std::string name;
    std::optional<std::string> colorHex{};
    bool visible = false;
    bool busyOnly = false;
    bool primary = false;
    CalendarSharing sharing = CalendarSharing::onlyMe;
    bool justTurnedOn = false;
    bool justTurnedOff = false;

    bool operator==(const VisibleCalendar&) const = default;
};

}  // namespace ruzovired
