/*
 * Assembles the table of notice categories with their buttons, taking identifiers from the
 * header's constants and raw values, and some titles from the copy of each feature. The two prompt
 * categories share one builder, so they differ only in identifier and wording.
 */
#include "notifications/vocabulary/MeetingNotificationCategories.h"

#include "health/BothSilentEscalation.h"
#include "notifications/notes/NotesReadyCopy.h"
#include "notifications/notices/StuckUploadCopy.h"
#include "notifications/prompts/MeetingNotificationAction.h"

namespace ruzovired::MeetingNotificationCategories {

namespace {

NotificationActionButton categoryButton(std::string_view identifier, std::string_view title,
                                        bool foreground) {
    return {.identifier = std::string(identifier), .title = std::string(title), .foreground = foreground};
}

// Both kinds carry the same two action identifiers, so the action alone does not tell which prompt
// was answered. Only the record button asks for the foreground.
NotificationCategory promptCategory(MeetingNotificationKind kind, std::string_view recordTitle,
                                    std::string_view skipTitle) {
    return {.identifier = identifier(kind),
            .actions = {categoryButton(rawValue(MeetingNotificationAction::record), recordTitle, true),
                        categoryButton(rawValue(MeetingNotificationAction::skip), skipTitle, false)}};
}

}  // namespace

std::vector<NotificationCategory> categories() {
    return {
        {.identifier = std::string(notesReadyIdentifier),
         .actions = {categoryButton(notesReadyOpenAction, NotesReadyCopy::openAction, true)}},
        promptCategory(MeetingNotificationKind::tenMinute, "Record", "Skip"),
        promptCategory(MeetingNotificationKind::oneMinute, "Start now", "Not this one"),
        {.identifier = std::string(stuckCategory),
         .actions = {categoryButton(stuckRetryAction, StuckUploadCopy::retryTitle, false),
                     categoryButton(stuckLaterAction, "Later", false)}},
        {.identifier = std::string(bothSilentCategory),
         .actions = {categoryButton(bothSilentStopAction, BothSilentEscalation::stopActionTitle, false),
                     categoryButton(bothSilentKeepAction, BothSilentEscalation::keepActionTitle, false)}},
    };
}

std::string identifier(MeetingNotificationKind kind) {
    // Begins like a prompt identifier but is not one: meetingExternalIdFrom would read
    // "orvik.meeting.category.tenMinute" as a prompt for a meeting called "category", so the two
    // must not be mixed.
    return "orvik.meeting.category." + std::string(rawValue(kind));
}

}  // namespace ruzovired::MeetingNotificationCategories
