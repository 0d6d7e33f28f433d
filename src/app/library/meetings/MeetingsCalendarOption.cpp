/*
 * Tallies the listed rows per calendar, offers the calendars worth filtering by, and applies a
 * choice to the rows. A calendar is offered when it is visible and its id turns up in the tally,
 * so its count is at least 1. Narrowing takes the offered options along with the chosen ids, so
 * options() has to run on the current rows before narrow() can honour a choice.
 */
#include "library/meetings/MeetingsCalendarOption.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace ruzovired {

namespace {

// A person has a handful of calendars: a short list searched in order beats hashing every row's id.
using MeetingsCalendarCounts = std::vector<std::pair<std::string_view, int>>;

// The keys are views into the rows' own id strings, so the tally must not outlive `rows`. Rows
// without a calendar id are left out.
MeetingsCalendarCounts meetingsCalendarCounts(const std::vector<LibraryRow>& rows) {
    MeetingsCalendarCounts counts;
    for (const auto& row : rows) {
        if (!row.calendarId) {
            continue;
        }
        const std::string_view id = *row.calendarId;
        const auto found =
            std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == id; });
        if (found == counts.end()) {
            counts.emplace_back(id, 1);
        } else {
            ++found->second;
        }
    }
    return counts;
}

}  // namespace

std::vector<MeetingsCalendarOption> MeetingsCalendarOption::options(
    const std::vector<LibraryRow>& rows, const std::vector<VisibleCalendar>& turnedOn) {
    const auto counts = meetingsCalendarCounts(rows);
    std::vector<MeetingsCalendarOption> offered;
    for (const auto& calendar : turnedOn) {
        if (!calendar.visible) {
            continue;
        }
        const auto found = std::find_if(counts.begin(), counts.end(),
                                        [&](const auto& entry) { return entry.first == calendar.id; });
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

std::vector<std::reference_wrapper<const LibraryRow>> MeetingsCalendarOption::narrow(
    const std::vector<LibraryRow>& rows, const std::set<std::string>& chosen,
    const std::vector<MeetingsCalendarOption>& options) {
    // A chosen id counts only while it is offered: with A and B chosen and only B offered, B's
    // rows stay; with only C offered, nothing is in force and every row comes back.
    std::vector<std::string_view> effective;
    for (const auto& option : options) {
        if (chosen.contains(option.id)) {
            effective.push_back(option.id);
        }
    }
    if (effective.empty()) {
        return {rows.begin(), rows.end()};
    }
    std::vector<std::reference_wrapper<const LibraryRow>> narrowed;
    for (const auto& row : rows) {
        if (row.calendarId &&
            std::find(effective.begin(), effective.end(), *row.calendarId) != effective.end()) {
            narrowed.emplace_back(row);
        }
    }
    return narrowed;
}

}  // namespace ruzovired
