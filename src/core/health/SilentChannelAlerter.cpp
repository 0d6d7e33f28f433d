/*
 * Compares each state's reasons with the set of channels already announced, so a continuing
 * silence is reported once. A channel leaves the set when its reason disappears, and its next
 * silence then counts as a new episode.
 */
#include "health/SilentChannelAlerter.h"

#include <algorithm>

namespace ruzovired {

std::vector<SilentChannelAlert> SilentChannelAlerter::observe(const RecordingHealthState& state) {
    // A pause leaves the announced set untouched, so a silence that spans it is not announced
    // twice.
    if (state.is<RecordingHealthState::Paused>()) {
        return {};
    }
    std::lock_guard lock(mutex_);
    if (state.is<RecordingHealthState::Armed>() || state.is<RecordingHealthState::Idle>()) {
        // The episode counters survive this, so numbering continues into the next recording.
        announced_.clear();
        return {};
    }
    const std::vector<HealthReason> reasons = state.reasons();
    std::vector<SilentChannelAlert> alerts;
    for (const auto channel : allCases<SilentChannelAlert::Channel>()) {
        const bool silent =
            std::find(reasons.begin(), reasons.end(), SilentChannelAlert::reason(channel)) != reasons.end();
        if (!silent) {
            announced_.erase(channel);
        } else if (announced_.insert(channel).second) {
            // A missing counter starts at 0, so the first alert gets episode 1. Silent, silent,
            // heard, silent yields episodes 1 and 2.
            alerts.push_back(SilentChannelAlert{channel, ++episodes_[channel]});
        }
    }
    return alerts;
}

}  // namespace ruzovired
