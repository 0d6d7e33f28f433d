#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace ruzovired {

// A time zone of the system's tz database, the calendar in which meeting times are labelled. A
// small value (a pointer into the process-wide database); safe to share between threads.
class ZoneCalendar {
  public:
    using Instant = std::chrono::system_clock::time_point;

    // The wall-clock reading of an instant in the zone.
    struct LocalTime {
        std::chrono::sys_days day{};  // the local calendar day
        int hour = 0;
        int minute = 0;
        // "Mon" ... "Sun", the C locale's abbreviation.
        std::string weekday;
    };

    // Nothing when the database does not know the name.
    static std::optional<ZoneCalendar> named(std::string_view zoneName);
    // The session's zone; UTC when it cannot be told. std::runtime_error without a tz database.
    static ZoneCalendar current();

    LocalTime local(Instant instant) const;
    // The zone's wall-clock reading of an instant to the second, told on a UTC time line (the form
    // DateFormat prints).
    std::chrono::sys_seconds wall(Instant instant) const;
    // The instant the zone's clocks show a wall reading: the earlier one of a reading met twice, and
    // a reading skipped by a change moved on by the change's length.
    Instant instant(std::chrono::sys_seconds wall) const;

  private:
    explicit ZoneCalendar(const date::time_zone* zone) : zone_(zone) {}

    const date::time_zone* zone_;
};

}  // namespace ruzovired
