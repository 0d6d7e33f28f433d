/*
 * Keeps two independent facts under one mutex: when a rebuild was last reported, and whether the
 * last finished one failed. The note methods change them as events arrive, and activeReasons only
 * reads them. Expiry happens in tick alone, so a caller has to keep ticking for the rebuild reason
 * to time out.
 */
#include "health/RetapHealthTracker.h"

#include <utility>

#include "health/SilenceThresholds.h"

namespace ruzovired {

RetapHealthTracker::RetapHealthTracker(std::shared_ptr<const HealthClock> clock) : clock_(std::move(clock)) {}

void RetapHealthTracker::reset() {
    std::lock_guard lock(mutex_);
    retapSince_.reset();
    unavailableSticky_ = false;
}

// A repeated start moves the ten seconds forward. The failure flag is left alone, so both reasons
// can be active during a new attempt.
void RetapHealthTracker::noteRetappingStarted() {
    const double now = clock_->now();
    std::lock_guard lock(mutex_);
    retapSince_ = now;
}

// Success clears only the failure; the rebuild reason waits for audible sound or the timeout.
void RetapHealthTracker::noteRetapSucceeded() {
    std::lock_guard lock(mutex_);
    unavailableSticky_ = false;
}

void RetapHealthTracker::noteRetapFailed() {
    std::lock_guard lock(mutex_);
    retapSince_.reset();
    unavailableSticky_ = true;
}

void RetapHealthTracker::noteSystemBuffer(float peak) {
    // The negated comparison also turns away a peak that is not a number, so only a real level at
    // or above the threshold counts as heard.
    if (!(peak >= SilenceThresholds::peak)) {
        return;
    }
    std::lock_guard lock(mutex_);
    retapSince_.reset();
}

void RetapHealthTracker::tick() {
    const double now = clock_->now();
    std::lock_guard lock(mutex_);
    // With a start at 100, a tick at 109 keeps the reason and one at 110 clears it.
    if (retapSince_ && now - *retapSince_ >= retapClearSeconds) {
        retapSince_.reset();
    }
}

std::vector<HealthReason> RetapHealthTracker::activeReasons() const {
    std::lock_guard lock(mutex_);
    std::vector<HealthReason> reasons;
    if (retapSince_) {
        reasons.push_back(HealthReason::retappingOutputDevice);
    }
    if (unavailableSticky_) {
        reasons.push_back(HealthReason::systemChannelUnavailable);
    }
    return reasons;
}

}  // namespace ruzovired
