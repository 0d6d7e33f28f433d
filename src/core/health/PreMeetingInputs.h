#pragma once

#include <memory>

#include "health/DiskHeadroom.h"

namespace ruzovired {

class PermissionInspector;

// A snapshot of the facts the pre-meeting check judges.
struct PreMeetingInputs {
    // The current microphone and call-audio grants; none counts as nothing granted.
    std::shared_ptr<const PermissionInspector> permissions;
    bool isPaired = false;
    // The device credential must be restored by signing in again.
    bool needsRepair = false;
    bool recordingEnabledByOrg = true;
    // The transcription service answered within the hold.
    bool asrReachableWithinHold = true;
    bool asrProbeSlow = false;
    DiskInput disk = DiskInput::unknown();
    // Expected length of the meeting, seconds.
    double upcomingMeetingSeconds = DiskHealthThresholds::assumedMeetingSeconds;
    bool notificationsGranted = true;
    bool recordingsFolderUnavailable = false;
};

}  // namespace ruzovired
