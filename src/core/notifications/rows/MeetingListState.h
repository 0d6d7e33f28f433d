#pragma once

#include <variant>
#include <vector>

#include "notifications/rows/UpcomingMeetingRow.h"

namespace ruzovired {

// The upcoming rows the model publishes: the rows of the last applied poll, or none checked yet.
struct MeetingListState {
    struct NotCheckedYet {
        bool operator==(const NotCheckedYet&) const = default;
    };

    std::variant<NotCheckedYet, std::vector<UpcomingMeetingRow>> value;

    static MeetingListState notCheckedYet() { return {NotCheckedYet{}}; }
    static MeetingListState checked(std::vector<UpcomingMeetingRow> rows) { return {std::move(rows)}; }

    // Empty before the first poll.
    std::vector<UpcomingMeetingRow> rows() const {
        const auto* rows = std::get_if<std::vector<UpcomingMeetingRow>>(&value);
        return rows ? *rows : std::vector<UpcomingMeetingRow>{};
    }

    bool operator==(const MeetingListState&) const = default;
};

}  // namespace ruzovired
