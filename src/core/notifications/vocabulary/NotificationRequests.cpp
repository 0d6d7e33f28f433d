/*
 * Turns meeting prompts and notes-ready notices into requests for the notification server, and
 * picks the notes-ready identifiers out of the server's sets. Each request() builds its content()
 * overload's result into a request under the notice's own identifier. Nothing is stored between
 * calls.
 */
#include "notifications/vocabulary/NotificationRequests.h"

#include <algorithm>

#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/prompts/ScheduledMeetingNotification.h"
#include "notifications/vocabulary/MeetingNotificationCategories.h"

namespace ruzovired::NotificationRequests {

// The user info carries the external meeting id, whereas the notes-ready overload carries the
// meeting id and the URL under keys of its own.
NotificationContent content(const ScheduledMeetingNotification& prompt, bool chimes) {
    return {.title = prompt.title,
            .body = prompt.body,
            .sound = chimes,
            .timeSensitive = true,
            .category = MeetingNotificationCategories::identifier(prompt.kind),
            .userInfo = {
                {std::string(MeetingNotificationCategories::meetingKey), prompt.meetingExternalId},
                {std::string(MeetingNotificationCategories::kindKey), std::string(rawValue(prompt.kind))}}};
}

// Sets no timeSensitive, so that field keeps the default of NotificationContent.
NotificationContent content(const NotesReadyNotification& notes, bool chimes) {
    return {.title = notes.title,
            .body = notes.body,
            .sound = chimes,
            .category = std::string(MeetingNotificationCategories::notesReadyIdentifier),
            .userInfo = {{std::string(MeetingNotificationCategories::notesMeetingKey), notes.meetingId},
                         {std::string(MeetingNotificationCategories::notesURLKey), notes.url}}};
}

NotificationRequest request(const ScheduledMeetingNotification& prompt, bool chimes) {
    // The lower bound applies to past times too: a fireAfter of -5 or 0.2 becomes 1.0, while 90
    // stays 90.
    return {.identifier = prompt.identifier(),
            .content = content(prompt, chimes),
            .fireAfterSeconds = std::max(prompt.fireAfter, 1.0)};
}

NotificationRequest request(const NotesReadyNotification& notes, bool chimes) {
    return {.identifier = notes.identifier(), .content = content(notes, chimes), .fireAfterSeconds = 1.0};
}

std::set<std::string> notesReadyIdentifiers(const std::set<std::string>& pending,
                                            const std::set<std::string>& delivered) {
    std::set<std::string> found;
    // Both sets feed one result, so an identifier that is pending and delivered at once appears a
    // single time.
    for (const auto* identifiers : {&pending, &delivered}) {
        std::copy_if(
            identifiers->begin(), identifiers->end(), std::inserter(found, found.end()),
            [](const std::string& id) { return NotesReadyNotification::isNotesReadyIdentifier(id); });
    }
    return found;
}

}  // namespace ruzovired::NotificationRequests
