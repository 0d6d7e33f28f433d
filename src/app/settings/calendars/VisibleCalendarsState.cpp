/*
 * Filters the held calendars down to copies of the visible ones; any kind other than list gives an
 * empty result, even if rows are held.
 */
#include "settings/calendars/VisibleCalendarsState.h"

namespace ruzovired {

std::vector<VisibleCalendar> VisibleCalendarsState::turnedOn() const {
    std::vector<VisibleCalendar> on;
    if (kind != Kind::list) {
        return on;
    }
    for (const auto& calendar : calendars) {
        if (calendar.visible) {
            on.push_back(calendar);
        }
    }
    return on;
}

}  // namespace ruzovired
