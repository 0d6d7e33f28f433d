/*
 * Builds a call-end watcher from a PulseAudio process activity reader, the system capture clock
 * and a new ticker, passing along the application's identifier and the caller's silence reader.
 */
#include "model/autostop/PulseCallEndWatcher.h"

#include <string>

#include "capture/pulse/PulseProcessActivity.h"
#include "meetings/calls/CallEndWatcher.h"
#include "support/BundleIdentifier.h"
#include "support/Clocks.h"
#include "support/QueueTickScheduler.h"

namespace ruzovired {

std::shared_ptr<CallEndWatcher> makePulseCallEndWatcher(
    std::function<std::optional<double>()> themSilentSeconds) {
    return std::make_shared<CallEndWatcher>(
        std::make_shared<PulseProcessActivity>(), std::make_shared<SystemCaptureClock>(),
        CallEndWatcher::makeTicker(), std::string(kBundleIdentifier), std::move(themSilentSeconds));
}

}  // namespace ruzovired
