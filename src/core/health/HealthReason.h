#pragma once

#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "health/HealthSeverity.h"
#include "support/RawValue.h"

namespace ruzovired {

// Everything that can put a recording, or the next meeting's recording, at risk. The declaration
// order is the canonical order of reasons.
enum class HealthReason {
    soundServerUnreachable,
    micPermissionMissing,
    notPaired,
    recordingDisabledByOrg,
    callAudioOutOfStep,
    audioCapturePermissionMissing,
    repairRequired,
    systemChannelSilent,
    micChannelSilent,
    diskLow,
    diskExhausted,
    diskInsufficientForMeeting,
    diskSpaceUnknown,
    notificationPermissionMissing,
    asrUnreachable,
    retappingOutputDevice,
    systemChannelUnavailable,
    uploadFailedTerminal,
    recordingsFolderUnavailable,
};

template <>
struct RawValues<HealthReason> {
    static constexpr auto entries = std::to_array<std::pair<HealthReason, std::string_view>>({
        {HealthReason::soundServerUnreachable, "soundServerUnreachable"},
        {HealthReason::micPermissionMissing, "micPermissionMissing"},
        {HealthReason::notPaired, "notPaired"},
        {HealthReason::recordingDisabledByOrg, "recordingDisabledByOrg"},
        {HealthReason::callAudioOutOfStep, "callAudioOutOfStep"},
        {HealthReason::audioCapturePermissionMissing, "audioCapturePermissionMissing"},
        {HealthReason::repairRequired, "repairRequired"},
        {HealthReason::systemChannelSilent, "systemChannelSilent"},
        {HealthReason::micChannelSilent, "micChannelSilent"},
        {HealthReason::diskLow, "diskLow"},
        {HealthReason::diskExhausted, "diskExhausted"},
        {HealthReason::diskInsufficientForMeeting, "diskInsufficientForMeeting"},
        {HealthReason::diskSpaceUnknown, "diskSpaceUnknown"},
        {HealthReason::notificationPermissionMissing, "notificationPermissionMissing"},
        {HealthReason::asrUnreachable, "asrUnreachable"},
        {HealthReason::retappingOutputDevice, "retappingOutputDevice"},
        {HealthReason::systemChannelUnavailable, "systemChannelUnavailable"},
        {HealthReason::uploadFailedTerminal, "uploadFailedTerminal"},
        {HealthReason::recordingsFolderUnavailable, "recordingsFolderUnavailable"},
    });
};

HealthSeverity severity(HealthReason reason);
// The sentence shown to the user.
std::string_view userFacingSentence(HealthReason reason);
// The shorter variant for the floating recording pill.
std::string_view pillSentence(HealthReason reason);

// Red when any reason is red, else amber when any is amber, else green (only for no reasons).
HealthSeverity severityOf(std::span<const HealthReason> reasons);
// Each reason once, in the canonical order.
std::vector<HealthReason> normalizedReasons(std::span<const HealthReason> reasons);

}  // namespace ruzovired
