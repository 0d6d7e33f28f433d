#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ruzovired {

// One row of the next meetings as the menu, the status item and the Halo show it. A plain value.
struct UpcomingMeetingRow {
    using Instant = std::chrono::system_clock::time_point;

    std::string meetingExternalId{};
    // "14:05" on the day of the poll, "Wed 14:05" on another.
    std::string timeLabel{};
    std::string title{};
    // How soon, how long, or how much is left.
    std::optional<std::string> meta{};
    bool isSkipped = false;
    bool isRecorded = false;
    // Armed to be recorded and not begun yet.
    bool willRecord = false;
    bool isInProgress = false;
    std::optional<Instant> startsAt{};
    // The feed's end, absent when the feed has none.
    std::optional<Instant> endsAt{};

    bool operator==(const UpcomingMeetingRow&) const = default;
};

}  // namespace ruzovired
