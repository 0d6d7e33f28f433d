#include "settings/MeetingEndPolicy.h"

namespace ruzovired::MeetingEndPolicy {

MeetingEndAction action(bool stopAtMeetingEnd, bool isRecording, bool callSeen,
                        std::optional<double> bothSilentSeconds) {
    if (!isRecording || !stopAtMeetingEnd) {
        return MeetingEndAction::none();
    }
    // A call that was seen ends the recording through the call's own end; silence alone could be a
    // pause in a call still running, so the user is asked instead.
    if (!callSeen && bothSilentSeconds && *bothSilentSeconds >= quietBeforeAutoStopSeconds) {
        return MeetingEndAction::autoStop(AutoStopReason::meetingOver);
    }
    return MeetingEndAction::showStopCard();
}

MeetingEndAction callEndAction(bool stopAtMeetingEnd, bool isRecording) {
    if (stopAtMeetingEnd && isRecording) {
        return MeetingEndAction::autoStop(AutoStopReason::callEnded);
    }
    return MeetingEndAction::none();
}

}  // namespace ruzovired::MeetingEndPolicy
