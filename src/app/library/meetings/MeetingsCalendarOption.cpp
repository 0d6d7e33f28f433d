#include "library/meetings/MeetingsCalendarOption.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ruzovired {

std::vector<MeetingsCalendarOption> MeetingsCalendarOption::options(
    const std::vector<LibraryRow>& rows, const std::vector<VisibleCalendar>& turnedOn) {
    std::unordered_map<std::string_view, int> counts;
    for (const auto& row : rows) {
        if (row.calendarId) {
            ++counts[*row.calendarId];
        }
    }
    std::vector<MeetingsCalendarOption> offered;
    for (const auto& calendar : turnedOn) {
        if (!calendar.visible) {
            continue;
        }
        const auto found = counts.find(calendar.id);
        if (found == counts.end()) {
            continue;
        }
        offered.push_back({.id = calendar.id,
                           .name = calendar.name,
                           .colorHex = calendar.colorHex,
                           .onlyMe = calendar.sharing == CalendarSharing::onlyMe,
                           .count = found->second});
    }
    return offered;
}

std::vector<LibraryRow> MeetingsCalendarOption::narrow(const std::vector<LibraryRow>& rows,
                                                       const std::set<std::string>& chosen,
                                                       const std::vector<MeetingsCalendarOption>& options) {
    std::unordered_set<std::string_view> effective;
    for (const auto& option : options) {
        if (chosen.contains(option.id)) {
            effective.insert(option.id);
        }
    }
    if (effective.empty()) {
        return rows;
    }
    std::vector<LibraryRow> kept;
    for (const auto& row : rows) {
        if (row.calendarId && effective.contains(*row.calendarId)) {
            kept.push_back(row);
        }
    }
    return kept;
}

}  // namespace ruzovired
