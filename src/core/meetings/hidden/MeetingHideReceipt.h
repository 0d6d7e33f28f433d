#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace ruzovired {

// The server's answer to a hide: the id the hidden meeting now has (what a restore takes) and,
// when the server said so readably, when it was hidden. A plain value.
struct MeetingHideReceipt {
    std::string meetingId{};
    std::optional<std::chrono::system_clock::time_point> hiddenAt{};

    bool operator==(const MeetingHideReceipt&) const = default;
};

}  // namespace ruzovired
