/*
 * Gives each health reason its severity and its wording, and reduces lists of reasons to one
 * severity or to a sorted list without duplicates. The two switches name every enumerator and have
 * no default, so a compiler that warns about unhandled enumerators points out a new reason that
 * lacks a case. Both list functions rest on enumerator order: that of the severities for the worst
 * one, that of the reasons for sorting.
 */
#include "health/HealthReason.h"

#include <algorithm>

namespace ruzovired {

HealthSeverity severity(HealthReason reason) {
    switch (reason) {
        case HealthReason::soundServerUnreachable:
        case HealthReason::micPermissionMissing:
        case HealthReason::notPaired:
        case HealthReason::recordingDisabledByOrg:
        case HealthReason::callAudioOutOfStep:
        case HealthReason::repairRequired:
        case HealthReason::diskExhausted:
        case HealthReason::diskInsufficientForMeeting:
        case HealthReason::systemChannelUnavailable:
        case HealthReason::uploadFailedTerminal:
            return HealthSeverity::red;
        case HealthReason::audioCapturePermissionMissing:
        case HealthReason::systemChannelSilent:
        case HealthReason::micChannelSilent:
        case HealthReason::diskLow:
        // Free space that could not be read is only amber, while a known shortage for the meeting
        // is red.
        case HealthReason::diskSpaceUnknown:
        case HealthReason::notificationPermissionMissing:
        case HealthReason::asrUnreachable:
        case HealthReason::retappingOutputDevice:
        case HealthReason::recordingsFolderUnavailable:
            return HealthSeverity::amber;
    }
    // Reached only by a value outside the declared enumerators, which then counts as red.
    return HealthSeverity::red;
}

// The views point at string literals, so they stay valid for the whole run and callers need not
// copy them. A value outside the enumerators gives an empty view.
std::string_view userFacingSentence(HealthReason reason) {
    switch (reason) {
        case HealthReason::soundServerUnreachable:
            return "Orvik can't reach the sound server — check that PipeWire or PulseAudio is running.";
        case HealthReason::micPermissionMissing:
            return "Microphone access is off — open the sound settings to allow Orvik.";
        case HealthReason::notPaired:
            return "This computer is not paired — sign in to connect it to your workspace.";
        case HealthReason::recordingDisabledByOrg:
            return "Recording is paused for your organization — ask an admin to re-enable it.";
        case HealthReason::callAudioOutOfStep:
            return "Orvik is not hearing the other side clearly. Check your headphones or speakers.";
        case HealthReason::audioCapturePermissionMissing:
            return "Call audio is off — open the sound settings to allow Orvik.";
        case HealthReason::repairRequired:
            return "This computer needs to re-pair — sign in again to restore the device credential.";
        case HealthReason::systemChannelSilent:
            return "Not hearing the other participants — check your output device.";
        case HealthReason::micChannelSilent:
            return "Your microphone has been silent for a while — check mute and input device.";
        case HealthReason::diskLow:
            return "This computer is low on free disk space — free some storage before a long meeting.";
        case HealthReason::diskExhausted:
            return "This computer is almost out of disk space — free storage before recording.";
        case HealthReason::diskInsufficientForMeeting:
            return "There isn't enough free space for this meeting — free storage before it starts.";
        case HealthReason::diskSpaceUnknown:
            return "Couldn't read free disk space on this computer — recording may run out of room.";
        case HealthReason::notificationPermissionMissing:
            return "Notifications are off — you may miss the pre-meeting check.";
        case HealthReason::asrUnreachable:
            return "Transcription service is unreachable — recording continues on this computer.";
        case HealthReason::retappingOutputDevice:
            return "Output device changed — reconnecting call audio.";
        case HealthReason::systemChannelUnavailable:
            return "Call audio isn't available on this computer.";
        case HealthReason::uploadFailedTerminal:
            return "Upload failed — the recording stays on this computer for a later retry.";
        case HealthReason::recordingsFolderUnavailable:
            return "Your recordings folder isn't available — new recordings go to the default folder.";
    }
    return {};
}

std::string_view pillSentence(HealthReason reason) {
    if (reason == HealthReason::callAudioOutOfStep) {
        return "Not hearing the other side";
    }
    // Every other reason shares the full sentence, so rewording one above changes the pill as
    // well.
    return userFacingSentence(reason);
}

HealthSeverity severityOf(std::span<const HealthReason> reasons) {
    HealthSeverity worst = HealthSeverity::green;
    for (HealthReason reason : reasons) {
        // Relies on the severities being declared in rising order, green, amber, red. For diskLow
        // and notPaired, worst goes from green to amber and then to red.
        worst = std::max(worst, severity(reason));
    }
    return worst;
}

std::vector<HealthReason> normalizedReasons(std::span<const HealthReason> reasons) {
    std::vector<HealthReason> result(reasons.begin(), reasons.end());
    // Sorting must come first, since unique removes only neighbouring duplicates. Enumerators
    // compare by declaration position, so diskLow, notPaired, diskLow becomes notPaired, diskLow;
    // moving an enumerator in the header changes this order.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

}  // namespace ruzovired
