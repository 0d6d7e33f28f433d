#include "library/MeetingsList.h"

#include "notifications/rows/ZoneCalendar.h"
#include "support/DateFormat.h"

namespace ruzovired {

std::string MeetingsList::timeRange(Instant start, const std::optional<Instant>& end,
                                    const ZoneCalendar& calendar) {
    static const DateFormat withMarker("h:mm a");
    static const DateFormat withoutMarker("h:mm");
    static const DateFormat marker("a");
    const auto from = calendar.wall(start);
    if (!end) {
        return withMarker.format(from);
    }
    const auto to = calendar.wall(*end);
    const auto& startForm = marker.format(from) == marker.format(to) ? withoutMarker : withMarker;
    return startForm.format(from) + " \u2013 " + withMarker.format(to);
}

}  // namespace ruzovired
