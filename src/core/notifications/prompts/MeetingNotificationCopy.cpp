/*
 * Settles the title shown for a meeting; the overload taking a meeting passes its optional title
 * on, so absent and all-blank titles end the same.
 */
#include "notifications/prompts/MeetingNotificationCopy.h"

#include "meetings/RuzoviredMeeting.h"
#include "support/Text.h"

namespace ruzovired::MeetingNotificationCopy {

std::string displayTitle(const std::optional<std::string>& title) {
    auto trimmed = title ? trimWhitespace(*title) : std::string();
    return trimmed.empty() ? std::string(untitledMeeting) : trimmed;
}

std::string displayTitle(const RuzoviredMeeting& meeting) {
    return displayTitle(meeting.title);
}

}  // namespace ruzovired::MeetingNotificationCopy
