/*
 * Reads the feed body strictly, except that a "serverNow" text which is no timestamp is simply
 * absent. Rows are decoded in order, and the first failure ends the whole decode.
 */
#include "meetings/feed/MeetingsResponse.h"

#include <string>

#include <nlohmann/json.hpp>

#include "meetings/MeetingTimestamp.h"
#include "support/StrictJson.h"

namespace ruzovired {

MeetingsResponse MeetingsResponse::decode(const nlohmann::json& body) {
    const strictjson::ObjectReader in(body);
    MeetingsResponse response;
    response.serverNow = MeetingTimestamp::parse(in.optionalString("serverNow"));
    const auto& rows = in.require("meetings");
    if (!rows.is_array()) {
        in.fail("meetings", "expected a list");
    }
    response.meetings.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The path names the failing row, counted from zero: the third row is "meetings[2]".
        response.meetings.push_back(RuzoviredMeeting::decode(rows[i], "meetings[" + std::to_string(i) + "]"));
    }
    return response;
}

}  // namespace ruzovired
