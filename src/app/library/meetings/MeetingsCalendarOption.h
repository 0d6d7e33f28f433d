#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/LibraryRow.h"
#include "settings/calendars/VisibleCalendar.h"

namespace ruzovired {

// One calendar the meetings list's filter offers, with how many of the listed rows are in it. A
// plain value; the two functions are pure and safe on any thread.
struct MeetingsCalendarOption {
    std::string id;
    std::string name;
    std::optional<std::string> colorHex{};
    bool onlyMe = false;
    int count = 0;

    // The turned-on calendars, in their order, that have at least one of the rows.
    static std::vector<MeetingsCalendarOption> options(const std::vector<LibraryRow>& rows,
                                                       const std::vector<VisibleCalendar>& turnedOn);
    // The rows of the chosen calendars that are still offered, in their order; all rows when none
    // is. Refers into `rows`, which must outlive the answer.
    static std::vector<std::reference_wrapper<const LibraryRow>> narrow(
        const std::vector<LibraryRow>& rows, const std::set<std::string>& chosen,
        const std::vector<MeetingsCalendarOption>& options);

    bool operator==(const MeetingsCalendarOption&) const = default;
};

}  // namespace ruzovired
