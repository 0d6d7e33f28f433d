/*
 * Derives the marker and the note's line from optional strings, keeping no state.
 */
#include "halo/cards/HaloViewValues.h"

namespace ruzovired::HaloViewValues {

bool isCalendarMeeting(const std::optional<std::string>& meetingExternalId) {
    // Only a missing id or a leading "adhoc-" fails the test; an empty id that is present counts
    // as a calendar meeting.
    return meetingExternalId && !meetingExternalId->starts_with("adhoc-");
}

PillMarker pillMarker(const std::optional<std::string>& meetingExternalId) {
    return isCalendarMeeting(meetingExternalId) ? PillMarker::dot : PillMarker::orvik;
}

std::string autoStopReason(const std::optional<std::string>& callAppName) {
    if (!callAppName) {
        return "Meeting ended";
    }
    const auto first = callAppName->find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "Meeting ended";
    }
    const auto last = callAppName->find_last_not_of(" \t");
    // For "  Chat " first is 2 and last is 5, so 4 characters are kept and the line reads "Chat
    // call ended".
    return callAppName->substr(first, last - first + 1) + " call ended";
}

}  // namespace ruzovired::HaloViewValues
