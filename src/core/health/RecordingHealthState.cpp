/*
 * Tries the variant's reason-carrying alternatives in turn through as(), which yields null for one
 * not held, and returns a copy of that list.
 */
#include "health/RecordingHealthState.h"

namespace ruzovired {

std::vector<HealthReason> RecordingHealthState::reasons() const {
    if (const auto* armed = as<Armed>()) {
        return armed->result.reasons;
    }
    if (const auto* recording = as<Recording>()) {
        return recording->reasons;
    }
    if (const auto* problem = as<Problem>()) {
        return problem->reasons;
    }
    return {};
}

}  // namespace ruzovired
