/*
 * Judges a snapshot of inputs before a meeting and gathers a reason for each thing that stands in
 * the way. The facts are tested independently, so one run can report several problems at once, and
 * the gathered list is normalized before it is turned into a traffic light. A separate function
 * maps refused server calls to the same reasons.
 */
#include "health/PreMeetingCheck.h"

#include <algorithm>

#include "capture/permissions/PermissionInspector.h"

namespace ruzovired::PreMeetingCheck {
namespace {

// An unreachable sound server refuses both grants; it is named as what it is, since no setting
// the user could allow would bring either back.
void addPermissionReasons(const PreMeetingInputs& inputs, std::vector<HealthReason>& reasons) {
    if (inputs.permissions && !inputs.permissions->soundServerReachable()) {
        reasons.push_back(HealthReason::soundServerUnreachable);
        return;
    }
    const bool micGranted = inputs.permissions && inputs.permissions->micGranted();
    if (!micGranted) {
        reasons.push_back(HealthReason::micPermissionMissing);
    }
    // Unlike the microphone, this needs an explicit denial: with no inspector, the microphone
    // reason is added but this one is not.
    if (inputs.permissions &&
        inputs.permissions->audioCaptureAuthorization() == AudioCaptureAuthorization::denied) {
        reasons.push_back(HealthReason::audioCapturePermissionMissing);
    }
}

bool diskIsLow(const PreMeetingInputs& inputs) {
    // The caller must have ruled out an unknown disk first, because headroom is dereferenced here
    // without a test.
    const auto& headroom = inputs.disk.headroom();
    const std::int64_t estimate = DiskHeadroom::estimatedBytes(inputs.upcomingMeetingSeconds);
    // The floor keeps a short meeting with a small estimate from lowering the space demanded.
    const std::int64_t required = std::max(estimate, DiskHealthThresholds::reminderFloorBytes);
    return headroom->availableBytes < required;
}

}  // namespace

PreMeetingCheckResult run(const PreMeetingInputs& inputs) {
    std::vector<HealthReason> reasons;
    addPermissionReasons(inputs, reasons);
    // Repair takes precedence, so a computer that needs repair and is also unpaired gets just the
    // repair reason.
    if (inputs.needsRepair) {
        reasons.push_back(HealthReason::repairRequired);
    } else if (!inputs.isPaired) {
        reasons.push_back(HealthReason::notPaired);
    }
    if (!inputs.recordingEnabledByOrg) {
        reasons.push_back(HealthReason::recordingDisabledByOrg);
    }
    if (!inputs.notificationsGranted) {
        reasons.push_back(HealthReason::notificationPermissionMissing);
    }
    if (inputs.disk.isUnknown()) {
        reasons.push_back(HealthReason::diskSpaceUnknown);
    } else if (diskIsLow(inputs)) {
        reasons.push_back(HealthReason::diskLow);
    }
    if (inputs.recordingsFolderUnavailable) {
        reasons.push_back(HealthReason::recordingsFolderUnavailable);
    }
    if (!inputs.asrReachableWithinHold || inputs.asrProbeSlow) {
        reasons.push_back(HealthReason::asrUnreachable);
    }
    return PreMeetingCheckResult::evaluate(normalizedReasons(reasons));
}

std::vector<HealthReason> reasonsFromRuzoviredHTTP(int status, std::optional<std::string_view> errorCode) {
    if (status != 401 && status != 403) {
        return {};
    }
    // A missing code equals neither string, so a bare 401 asks for repair, while a 403 with
    // "read_only_seat" reports recording as disabled.
    if (errorCode == "recording_disabled" || errorCode == "read_only_seat") {
        return {HealthReason::recordingDisabledByOrg};
    }
    return {HealthReason::repairRequired};
}

}  // namespace ruzovired::PreMeetingCheck
