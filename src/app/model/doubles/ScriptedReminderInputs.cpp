/*
 * Answers the reminders' meeting lookup and their pre-meeting check from the fields a test fills.
 */
#include "model/doubles/ScriptedReminderInputs.h"

namespace ruzovired {

std::optional<RuzoviredMeeting> ScriptedReminderInputs::polledMeeting(
    const std::string& meetingExternalId) const {
    // Matches the map's key, not the stored meeting's own id.
    const auto found = polled.find(meetingExternalId);
    return found == polled.end() ? std::nullopt : std::optional(found->second);
}

PreMeetingCheckResult ScriptedReminderInputs::preMeetingCheck(const std::optional<RuzoviredMeeting>&) const {
    return check;
}

}  // namespace ruzovired
