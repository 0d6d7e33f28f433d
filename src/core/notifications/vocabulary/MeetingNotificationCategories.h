#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notifications/prompts/MeetingNotificationKind.h"

namespace ruzovired {

// One button of a notice.
struct NotificationActionButton {
    std::string identifier{};
    std::string title{};
    // Brings the application forward when chosen.
    bool foreground = false;

    bool operator==(const NotificationActionButton&) const = default;
};

// A named set of buttons that notices refer to by their category.
struct NotificationCategory {
    std::string identifier{};
    std::vector<NotificationActionButton> actions{};

    bool operator==(const NotificationCategory&) const = default;
};

// The one vocabulary of notice categories, buttons and user-info keys. Data only.
namespace MeetingNotificationCategories {

inline constexpr std::string_view meetingKey = "orvik.meetingExternalId";
inline constexpr std::string_view kindKey = "orvik.notificationKind";
inline constexpr std::string_view notesReadyIdentifier = "orvik.meeting.category.notesReady";
inline constexpr std::string_view notesReadyOpenAction = "orvik.notesReady.open";
inline constexpr std::string_view notesMeetingKey = "orvik.meetingId";
inline constexpr std::string_view notesURLKey = "orvik.notesReady.url";

inline constexpr std::string_view stuckCategory = "orvik.upload.category.stuck";
inline constexpr std::string_view stuckRetryAction = "orvik.upload.stuck.retry";
inline constexpr std::string_view stuckLaterAction = "orvik.upload.stuck.later";
inline constexpr std::string_view bothSilentCategory = "orvik.health.category.bothSilent";
inline constexpr std::string_view bothSilentStopAction = "orvik.health.bothSilent.stop";
inline constexpr std::string_view bothSilentKeepAction = "orvik.health.bothSilent.keep";

// The five categories: notes ready, the two meeting prompts, stuck uploads, both channels silent.
std::vector<NotificationCategory> categories();
// "orvik.meeting.category." + the kind's raw value.
std::string identifier(MeetingNotificationKind kind);

}  // namespace MeetingNotificationCategories

}  // namespace ruzovired
