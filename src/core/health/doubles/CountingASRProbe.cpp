/*
 * Answers from stored values instead of contacting anything, and counts each call whether or not
 * the answer is reachable. A mutex lets one thread change the script while another probes, so an
 * answer never mixes half-updated values.
 */
#include "health/doubles/CountingASRProbe.h"

namespace ruzovired {

ASRReachabilityProbe::Answer CountingASRProbe::probe() {
    std::lock_guard lock(mutex_);
    ++probeCount_;
    return Answer{reachable_, latencySeconds_};
}

void CountingASRProbe::setReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
}

void CountingASRProbe::setLatencySeconds(double latencySeconds) {
    std::lock_guard lock(mutex_);
    latencySeconds_ = latencySeconds;
}

int CountingASRProbe::probeCount() const {
    std::lock_guard lock(mutex_);
    return probeCount_;
}

}  // namespace ruzovired
