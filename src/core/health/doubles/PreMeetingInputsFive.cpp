/*
 * Builds a complete set of inputs in which only the five flags vary and the other fields stay at
 * fixed values, so a differing outcome can be traced to a flag.
 */
#include "health/doubles/PreMeetingInputsFive.h"

#include <memory>

#include "capture/doubles/FixedPermissionInspector.h"

namespace ruzovired {

PreMeetingInputs preMeetingInputsFive(bool mic, bool capture, bool paired, bool orgEnabled, bool asrHold) {
    PreMeetingInputs inputs;
    inputs.permissions = std::make_shared<FixedPermissionInspector>(mic, capture);
    inputs.isPaired = paired;
    // Fixed apart from the pairing flag, so unpaired inputs do not also ask for a repair.
    inputs.needsRepair = false;
    inputs.recordingEnabledByOrg = orgEnabled;
    inputs.asrReachableWithinHold = asrHold;
    inputs.asrProbeSlow = false;
    inputs.disk = DiskInput::measured(DiskHeadroom{200000000000, 500000000000});
    inputs.upcomingMeetingSeconds = 3600;
    inputs.notificationsGranted = true;
    inputs.recordingsFolderUnavailable = false;
    return inputs;
}

}  // namespace ruzovired
