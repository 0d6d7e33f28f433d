#include "meetings/MeetingPoller.h"

namespace ruzovired {

KillSwitchSignal MeetingPoller::PollOutcome::killSwitchSignal() const {
    if (std::holds_alternative<Polled>(value)) {
        return KillSwitchSignal::enabled;
    }
    if (std::holds_alternative<SkippedRecordingDisabled>(value)) {
        return KillSwitchSignal::disabled;
    }
    return KillSwitchSignal::silent;
}

}  // namespace ruzovired
