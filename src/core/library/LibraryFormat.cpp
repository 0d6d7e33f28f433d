/*
 * Renders byte counts, lengths and instants as short English text, and moves instants by calendar
 * days or months. The time functions first turn an instant into a wall reading through the
 * calendar and work on that; the two shifting functions then turn the shifted reading back into an
 * instant. No state is kept beyond the date formats, each built once on first use.
 */
#include "library/LibraryFormat.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "notifications/rows/ZoneCalendar.h"
#include "support/ClockStyle.h"
#include "support/DateFormat.h"

namespace ruzovired::LibraryFormat {

namespace {

const DateFormat& libraryDayFormat() {
    static const DateFormat format("EEE d MMM");
    return format;
}

const DateFormat& libraryDayMonthFormat() {
    static const DateFormat format("d MMM");
    return format;
}

// "%.1f" without a trailing ".0"; snprintf reads the C numeric locale, which the process never
// changes, so the separator is always a full stop.
std::string libraryOneDecimal(double value) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.1f", value);
    std::string text(buffer.data());
    if (text.ends_with(".0")) {
        text.resize(text.size() - 2);
    }
    return text;
}

}  // namespace

std::string size(std::int64_t bytes) {
    const auto value = static_cast<double>(bytes < 0 ? 0 : bytes);
    if (bytes < 1000) {
        return std::to_string(bytes < 0 ? 0 : bytes) + " B";
    }
    // The unit is picked from the raw count before rounding, so 999,999 bytes still belongs here
    // and reads "1000 KB".
    if (bytes < 1'000'000) {
        std::array<char, 64> buffer{};
        std::snprintf(buffer.data(), buffer.size(), "%.0f KB", value / 1000.0);
        return buffer.data();
    }
    if (bytes < 1'000'000'000) {
        return libraryOneDecimal(value / 1'000'000.0) + " MB";
    }
    return libraryOneDecimal(value / 1'000'000'000.0) + " GB";
}

std::string duration(std::int64_t seconds) {
    if (seconds < 0) {
        return "0 min";
    }
    if (seconds < 3600) {
        return std::to_string(seconds / 60) + " min";
    }
    const auto hours = seconds / 3600;
    // Leftover seconds are dropped, not rounded: 7,259 seconds gives 2 hours and 0 minutes, and
    // reads "2 hr".
    const auto minutes = (seconds % 3600) / 60;
    if (minutes == 0) {
        return std::to_string(hours) + " hr";
    }
    return std::to_string(hours) + " hr " + std::to_string(minutes) + " min";
}

std::string clockTime(Instant instant, const ZoneCalendar& calendar) {
    return ClockStyle::time(calendar.wall(instant));
}

std::string dayAndTime(Instant instant, const ZoneCalendar& calendar) {
    const auto wall = calendar.wall(instant);
    return libraryDayFormat().format(wall) + ", " + ClockStyle::time(wall);
}

std::string day(Instant instant, const ZoneCalendar& calendar) {
    const auto wall = calendar.wall(instant);
    return libraryDayMonthFormat().format(wall) + ", " + ClockStyle::time(wall);
}

std::string timestamp(Instant instant, Instant now, const ZoneCalendar& calendar) {
    const auto wall = calendar.wall(instant);
    const auto date = std::chrono::floor<std::chrono::days>(wall);
    const auto clock = ClockStyle::time(wall);
    if (date == std::chrono::floor<std::chrono::days>(calendar.wall(now))) {
        return "Today, " + clock;
    }
    // Yesterday comes from stepping one calendar day back, not 24 hours. At 00:30 after a 23-hour
    // day, 24 hours earlier would already fall two days back.
    if (date == std::chrono::floor<std::chrono::days>(calendar.wall(addingDays(now, -1, calendar)))) {
        return "Yesterday, " + clock;
    }
    return dayAndTime(instant, calendar);
}

Instant addingDays(Instant instant, int days, const ZoneCalendar& calendar) {
    return calendar.instant(calendar.wall(instant) + std::chrono::days(days));
}

Instant addingMonths(Instant instant, int months, const ZoneCalendar& calendar) {
    const auto wall = calendar.wall(instant);
    const auto date = std::chrono::floor<std::chrono::days>(wall);
    const std::chrono::year_month_day civil{date};
    // The month is shifted on day 1, which exists in every month, and the real day is put back
    // afterwards. 31 August minus 6 months becomes 1 February, then 28 or 29 February once
    // clamped.
    auto shifted = civil.year() / civil.month() / std::chrono::day(1);
    shifted += std::chrono::months(months);
    const auto lastDay =
        std::chrono::year_month_day_last(shifted.year(), std::chrono::month_day_last(shifted.month())).day();
    const auto dayOfMonth = std::min(civil.day(), lastDay);
    const auto target = std::chrono::sys_days(shifted.year() / shifted.month() / dayOfMonth);
    // The difference between the reading and its date is the time of day, so the clock reading
    // carries over to the target date.
    return calendar.instant(target + (wall - date));
}

}  // namespace ruzovired::LibraryFormat
