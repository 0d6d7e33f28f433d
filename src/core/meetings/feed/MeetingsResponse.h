#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

// The body of the meetings feed (and of its offline copy). The rows are all or nothing: one row
// that fails fails the whole answer.
struct MeetingsResponse {
    // The server's clock when it answered; nothing when absent or not a timestamp.
    std::optional<RuzoviredMeeting::Instant> serverNow{};
    std::vector<RuzoviredMeeting> meetings{};

    // strictjson::DecodingError when the body is not an object, "serverNow" is present but not a
    // text, "meetings" is missing or not a list, or a row fails.
    static MeetingsResponse decode(const nlohmann::json& body);

    bool operator==(const MeetingsResponse&) const = default;
};

}  // namespace ruzovired
