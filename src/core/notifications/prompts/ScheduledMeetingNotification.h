#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "notifications/prompts/MeetingNotificationKind.h"

namespace ruzovired {

// One planned meeting prompt, and the identifiers of meeting prompts with their parser. A plain
// value; the meeting id is a key inside the identifier, never a path.
struct ScheduledMeetingNotification {
    static constexpr std::string_view identifierPrefix = "orvik.meeting.";

    std::string meetingExternalId{};
    MeetingNotificationKind kind = MeetingNotificationKind::tenMinute;
    // Seconds from placing until the prompt shows.
    double fireAfter = 0;
    std::string title{};
    std::string body{};

    std::string identifier() const { return identifierFor(meetingExternalId, kind); }

    // "orvik.meeting." + the id unchanged (dots included) + "." + the kind's raw value.
    static std::string identifierFor(std::string_view meetingExternalId, MeetingNotificationKind kind);
    // The inverse: only the final ".tenMinute" or ".oneMinute" is taken off, so ids holding dots come
    // back whole and "orvik.meeting..oneMinute" gives the empty id. Nothing for any other text.
    static std::optional<std::string> meetingExternalIdFrom(std::string_view identifier);

    bool operator==(const ScheduledMeetingNotification&) const = default;
};

}  // namespace ruzovired
