/*
 * Probes the service and reports the raw answer alongside whether any success is recent enough to
 * still count.
 */
#include "health/ASRReachabilityHold.h"

#include <utility>

#include "health/ASRReachabilityProbe.h"

namespace ruzovired {

ASRReachabilityHold::ASRReachabilityHold(std::shared_ptr<ASRReachabilityProbe> probe,
                                         std::shared_ptr<const HealthClock> clock)
    : probe_(std::move(probe)), clock_(std::move(clock)) {}

ASRReachabilityHold::Result ASRReachabilityHold::refresh() {
    const auto answer = probe_->probe();
    std::lock_guard lock(mutex_);
    const double now = clock_->now();
    if (answer.reachable) {
        lastSuccessAt_ = now;
    }
    // After a success at 100, a failed probe at 160 is still in hold and one at 161 is not.
    const bool inHold = lastSuccessAt_ && now - *lastSuccessAt_ <= holdSeconds;
    return Result{inHold, answer.latencySeconds > slowProbeSeconds, answer.reachable};
}

}  // namespace ruzovired
