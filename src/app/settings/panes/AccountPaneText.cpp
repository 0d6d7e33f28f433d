/*
 * Words the detail line of the device row from two optional instants: a calendar date for the
 * registration and a relative time for the last sync. deviceDetail joins the parts that exist and
 * returns nothing when there are none. The current time and the calendar are arguments, so no
 * clock is read here.
 */
#include "settings/panes/AccountPaneText.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include <date/date.h>

namespace ruzovired {
namespace {

struct RelativeUnit {
    const char* name;
    std::int64_t seconds;
};

// Months and years at their average Gregorian length.
constexpr std::array<RelativeUnit, 7> kRelativeUnits = {{
    {"year", 31'556'952},
    {"month", 2'629'746},
    {"week", 604'800},
    {"day", 86'400},
    {"hour", 3'600},
    {"minute", 60},
    {"second", 1},
}};

constexpr std::array<const char*, 12> kAccountMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string accountDayMonthYear(ZoneCalendar::Instant instant, const ZoneCalendar& calendar) {
    // The instant becomes wall time before it is cut to a day; cutting first would give the UTC
    // day, which can differ around midnight.
    const date::year_month_day day{date::floor<date::days>(calendar.wall(instant))};
    return std::to_string(static_cast<unsigned>(day.day())) + " " +
           kAccountMonthNames.at(static_cast<unsigned>(day.month()) - 1) + " " +
           std::to_string(static_cast<int>(day.year()));
}

}  // namespace

std::string AccountPaneText::relative(Instant date, Instant now) {
    // Negative for the past, positive when `date` lies ahead of `now`. The cast cuts toward zero,
    // so 59.9 seconds count as 59 and still read "just now".
    const auto difference = std::chrono::duration_cast<std::chrono::seconds>(date - now).count();
    const std::int64_t magnitude = difference < 0 ? -difference : difference;
    if (magnitude < 60) {
        return "just now";
    }
    // Runs from the largest unit down and stops at the first that fits at least once, dropping the
    // remainder: 13 days are 1,123,200 seconds, which gives 0 years, 0 months and then 1 week, so
    // "1 week ago".
    for (const auto& unit : kRelativeUnits) {
        const std::int64_t count = magnitude / unit.seconds;
        if (count == 0) {
            continue;
        }
        const std::string phrase = std::to_string(count) + " " + unit.name + (count == 1 ? "" : "s");
        return difference < 0 ? phrase + " ago" : "in " + phrase;
    }
    return "just now";
}

std::optional<std::string> AccountPaneText::deviceDetail(std::optional<Instant> registeredAt,
                                                         std::optional<Instant> lastSeenAt, Instant now,
                                                         const ZoneCalendar& calendar) {
    std::vector<std::string> parts;
    if (registeredAt) {
        parts.push_back("Registered " + accountDayMonthYear(*registeredAt, calendar));
    }
    if (lastSeenAt) {
        std::string phrase = "last synced " + relative(*lastSeenAt, now);
        // The sync phrase takes a capital only when it opens the detail; after a registration date
        // it follows the dot in lower case.
        if (parts.empty()) {
            phrase.front() = 'L';
        }
        parts.push_back(std::move(phrase));
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string joined = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        joined += " \u00b7 " + parts[i];
    }
    return joined;
}

}  // namespace ruzovired
