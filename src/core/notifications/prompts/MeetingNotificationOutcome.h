#pragma once

#include <string>
#include <variant>

namespace ruzovired {

// What answering a meeting prompt asks of the application: record the meeting, or leave it.
struct MeetingNotificationOutcome {
    struct RecordRequested {
        std::string meetingExternalId;
        bool operator==(const RecordRequested&) const = default;
    };
    struct Skipped {
        std::string meetingExternalId;
        bool operator==(const Skipped&) const = default;
    };

    std::variant<RecordRequested, Skipped> value;

    static MeetingNotificationOutcome recordRequested(std::string meetingExternalId) {
        return {RecordRequested{std::move(meetingExternalId)}};
    }
    static MeetingNotificationOutcome skipped(std::string meetingExternalId) {
        return {Skipped{std::move(meetingExternalId)}};
    }

    bool operator==(const MeetingNotificationOutcome&) const = default;
};

}  // namespace ruzovired
