/*
 * Builds and parses the identifiers that tie a prompt to its meeting and kind; the scheduler
 * relies on both directions agreeing.
 */
#include "notifications/prompts/ScheduledMeetingNotification.h"

namespace ruzovired {

std::string ScheduledMeetingNotification::identifierFor(std::string_view meetingExternalId,
                                                        MeetingNotificationKind kind) {
    std::string identifier(identifierPrefix);
    identifier.append(meetingExternalId).append(".").append(rawValue(kind));
    return identifier;
}

std::optional<std::string> ScheduledMeetingNotification::meetingExternalIdFrom(std::string_view identifier) {
    if (!identifier.starts_with(identifierPrefix)) {
        return std::nullopt;
    }
    const auto rest = identifier.substr(identifierPrefix.size());
    for (const auto kind : kAllMeetingNotificationKinds) {
        const std::string suffix = "." + std::string(rawValue(kind));
        if (rest.ends_with(suffix)) {
            // From "orvik.meeting.a.b.oneMinute" the rest is "a.b.oneMinute", 13 characters;
            // taking off the 10 of ".oneMinute" leaves "a.b".
            return std::string(rest.substr(0, rest.size() - suffix.size()));
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
