#include "library/LibraryFormat.h"

#include <array>
#include <cstdio>

#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired::LibraryFormat {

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

std::string dayAndTime(std::chrono::system_clock::time_point instant, const ZoneCalendar& calendar) {
    static constexpr std::array<const char*, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto local = calendar.local(instant);
    const std::chrono::year_month_day date(local.day);
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%s %u %s, %02d:%02d", local.weekday.c_str(),
                  static_cast<unsigned>(date.day()), monthNames.at(static_cast<unsigned>(date.month()) - 1),
                  local.hour, local.minute);
    return text.data();
}

}  // namespace ruzovired::LibraryFormat
