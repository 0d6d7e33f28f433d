#pragma once

#include <string>
#include <utility>
#include <variant>

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

// A meeting has started (with its whole row from the poll that showed it) or has ended (its id).
struct MeetingDetectionEvent {
    struct MeetingStarting {
        RuzoviredMeeting meeting;
        bool operator==(const MeetingStarting&) const = default;
    };
    struct MeetingEnded {
        std::string externalId;
        bool operator==(const MeetingEnded&) const = default;
    };

    static MeetingDetectionEvent meetingStarting(RuzoviredMeeting meeting) {
        return {MeetingStarting{std::move(meeting)}};
    }
    static MeetingDetectionEvent meetingEnded(std::string externalId) {
        return {MeetingEnded{std::move(externalId)}};
    }

    std::variant<MeetingStarting, MeetingEnded> value;

    bool operator==(const MeetingDetectionEvent&) const = default;
};

}  // namespace ruzovired
