/*
 * Converts between instants and a zone's wall-clock readings through the date library. Readings
 * are whole seconds and travel as system-clock types, though they hold local time.
 */
#include "notifications/rows/ZoneCalendar.h"

#include <array>
#include <stdexcept>

#include <date/tz.h>

namespace ruzovired {

namespace {

// Indexed by c_encoding, which counts from Sunday as 0, so the order must stay.
constexpr std::array<std::string_view, 7> kZoneWeekdayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

std::optional<ZoneCalendar> ZoneCalendar::named(std::string_view zoneName) {
    try {
        return ZoneCalendar(date::locate_zone(zoneName));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

ZoneCalendar ZoneCalendar::current() {
    try {
        return ZoneCalendar(date::current_zone());
    } catch (const std::runtime_error&) {
        return ZoneCalendar(date::locate_zone("UTC"));
    }
}

ZoneCalendar::LocalTime ZoneCalendar::local(Instant instant) const {
    // Floor, unlike truncation, also rounds instants before 1970 to the earlier second.
    const auto wall = zone_->to_local(std::chrono::floor<std::chrono::seconds>(instant));
    const auto day = std::chrono::floor<date::days>(wall);
    const date::hh_mm_ss clock(wall - day);
    const date::weekday weekday{day};
    return {.day = std::chrono::sys_days(day.time_since_epoch()),
            .hour = static_cast<int>(clock.hours().count()),
            .minute = static_cast<int>(clock.minutes().count()),
            .weekday = std::string(kZoneWeekdayNames[weekday.c_encoding()])};
}

std::chrono::sys_seconds ZoneCalendar::wall(Instant instant) const {
    return std::chrono::sys_seconds(
        zone_->to_local(std::chrono::floor<std::chrono::seconds>(instant)).time_since_epoch());
}

ZoneCalendar::Instant ZoneCalendar::instant(std::chrono::sys_seconds wall) const {
    const date::local_seconds local(wall.time_since_epoch());
    const auto info = zone_->get_info(local);
    // `first` holds the offset before a change. Where clocks go from +1 to +2 at 02:00, a wall
    // reading of 02:30 becomes 01:30 UTC, which the zone shows as 03:30.
    return Instant(std::chrono::sys_seconds(local.time_since_epoch() - info.first.offset));
}

}  // namespace ruzovired
