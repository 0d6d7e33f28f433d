#pragma once

#include <optional>

#include "settings/MeetingEndAction.h"

namespace ruzovired::MeetingEndPolicy {

// How long both channels must have been silent together before a meeting's end stops the
// recording without asking.
inline constexpr double quietBeforeAutoStopSeconds = 180;

// The decision when a calendar meeting ends. isRecording: the running recording belongs to that
// meeting; callSeen: a call was seen during the recording; bothSilentSeconds: how long both channels
// have been silent together, nothing when unmeasured.
MeetingEndAction action(bool stopAtMeetingEnd, bool isRecording, bool callSeen,
                        std::optional<double> bothSilentSeconds);

// The decision when the watched call ends.
MeetingEndAction callEndAction(bool stopAtMeetingEnd, bool isRecording);

}  // namespace ruzovired::MeetingEndPolicy
