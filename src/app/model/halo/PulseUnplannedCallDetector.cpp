/*
 * Builds the unplanned-call detector on Pulse process activity, the system clock and the
 * detector's own ticker.
 */
#include "model/halo/PulseUnplannedCallDetector.h"

#include <utility>

#include "capture/pulse/PulseProcessActivity.h"
#include "support/Clocks.h"
#include "support/QueueTickScheduler.h"

namespace ruzovired {

// The hooks are taken by value and moved on, so the caller's captures live in the detector.
std::shared_ptr<UnplannedCallDetector> makePulseUnplannedCallDetector(UnplannedCallDetector::Hooks hooks) {
    return std::make_shared<UnplannedCallDetector>(std::make_shared<PulseProcessActivity>(),
                                                   std::make_shared<SystemCaptureClock>(),
                                                   UnplannedCallDetector::makeTicker(), std::move(hooks));
}

}  // namespace ruzovired
