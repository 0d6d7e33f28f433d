#include "library/LibraryFormat.h"

#include "notifications/rows/ZoneCalendar.h"
#include "support/DateFormat.h"

namespace ruzovired::LibraryFormat {

namespace {

const DateFormat& libraryClockFormat() {
    static const DateFormat format("HH:mm");
    return format;
}

const DateFormat& libraryDayFormat() {
    static const DateFormat format("EEE d MMM");
    return format;
}

}  // namespace

std::string duration(std::int64_t seconds) {
    if (seconds < 0) {
        return "0 min";
    }
    if (seconds < 3600) {
        return std::to_string(seconds / 60) + " min";
    }
    const auto hours = seconds / 3600;
    const auto minutes = (seconds % 3600) / 60;
    if (minutes == 0) {
        return std::to_string(hours) + " hr";
    }
    return std::to_string(hours) + " hr " + std::to_string(minutes) + " min";
}

std::string clockTime(Instant instant, const ZoneCalendar& calendar) {
    return libraryClockFormat().format(calendar.wall(instant));
}

std::string dayAndTime(Instant instant, const ZoneCalendar& calendar) {
    const auto wall = calendar.wall(instant);
    return libraryDayFormat().format(wall) + ", " + libraryClockFormat().format(wall);
}

}  // namespace ruzovired::LibraryFormat
