#pragma once

#include <vector>

#include "settings/calendars/VisibleCalendar.h"

namespace ruzovired {

// What the visible-calendars choice holds: the server's list in its order, or why there is none
// (still loading, no calendar connection, a failed request). A plain value.
struct VisibleCalendarsState {
    enum class Kind { list, loading, notConnected, failed };
    Kind kind = Kind::loading;
    std::vector<VisibleCalendar> calendars{};

    static VisibleCalendarsState listOf(std::vector<VisibleCalendar> calendars) {
        return {Kind::list, std::move(calendars)};
    }
    // The calendars switched on, in list order; none unless a list is loaded.
    std::vector<VisibleCalendar> turnedOn() const;

    bool operator==(const VisibleCalendarsState&) const = default;
};

}  // namespace ruzovired
