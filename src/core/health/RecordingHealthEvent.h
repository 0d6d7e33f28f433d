#pragma once

#include <variant>
#include <vector>

#include "health/HealthReason.h"
#include "health/PreMeetingCheckResult.h"

namespace ruzovired {

// What can happen to the recording health state; the reducer decides each transition.
namespace RecordingHealthEvent {

struct GoArmed {
    PreMeetingCheckResult result;
};
struct GoRecording {
    double elapsed = 0;
    std::vector<HealthReason> reasons;
};
struct GoProblem {
    std::vector<HealthReason> reasons;
};
struct GoPaused {
    double elapsed = 0;
};
struct GoResumed {
    double elapsed = 0;
    std::vector<HealthReason> reasons;
};
struct Observe {
    std::vector<HealthReason> reasons;
    double elapsed = 0;
};
struct GoIdle {};

using Any = std::variant<GoArmed, GoRecording, GoProblem, GoPaused, GoResumed, Observe, GoIdle>;

}  // namespace RecordingHealthEvent

}  // namespace ruzovired
