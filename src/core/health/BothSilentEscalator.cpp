/*
 * Decides on each observation whether a notice about continued silence is due. An episode begins
 * with its first notice, not with the silence itself, and lasts until observe sees no silence or
 * reset is called; the mutex guards all of this state.
 */
#include "health/BothSilentEscalator.h"

#include "health/SilenceThresholds.h"

namespace ruzovired {

std::optional<BothSilentEscalation> BothSilentEscalator::observe(double now,
                                                                 std::optional<double> bothSilentSince,
                                                                 std::uint64_t session) {
    std::lock_guard lock(mutex_);
    if (!bothSilentSince) {
        endEpisodeLocked();
        return std::nullopt;
    }
    if (acknowledged_) {
        return std::nullopt;
    }
    const double silentFor = now - *bothSilentSince;
    // Repeats count from the silence length at which the last notice really fired, so a late
    // observation pushes the following ones back too.
    const bool due = lastFiredElapsed_
                         ? silentFor >= *lastFiredElapsed_ + SilenceThresholds::bothSilentRepeatSeconds
                         : silentFor >= SilenceThresholds::bothSilentEscalationSeconds;
    if (!due) {
        return std::nullopt;
    }
    if (!currentEpisode_) {
        currentEpisode_ = ++episodes_;
    }
    lastFiredElapsed_ = silentFor;
    // The cast drops the fraction: 330 seconds of silence reads as 5 minutes.
    return BothSilentEscalation{static_cast<int>(silentFor / 60), *currentEpisode_, session};
}

void BothSilentEscalator::acknowledge() {
    std::lock_guard lock(mutex_);
    if (currentEpisode_) {
        acknowledged_ = true;
    }
}

void BothSilentEscalator::reset() {
    std::lock_guard lock(mutex_);
    endEpisodeLocked();
}

void BothSilentEscalator::endEpisodeLocked() {
    lastFiredElapsed_.reset();
    currentEpisode_.reset();
    acknowledged_ = false;
}

}  // namespace ruzovired
