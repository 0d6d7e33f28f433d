/*
 * Moves the shared recording health between idle, armed and problem, and leaves the state of a
 * running or paused recording alone. A refused start turns the health into a problem and notes the
 * time. follow() first tries to lift that refusal, then reads the state again, so one pass can go
 * from refused through idle to armed.
 */
#include "model/arming/ArmedHealth.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "health/PanelState.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"

namespace ruzovired {
namespace {

bool armingHasRed(const std::vector<HealthReason>& reasons) {
    return std::any_of(reasons.begin(), reasons.end(),
                       [](HealthReason reason) { return severity(reason) == HealthSeverity::red; });
}

// Every reason in declaration order that is in either list, once.
std::vector<HealthReason> armingUnion(const std::vector<HealthReason>& a,
                                      const std::vector<HealthReason>& b) {
    // std::unique drops only equal neighbours, so the sort must come first: values {2, 0} and {0,
    // 1} become {0, 0, 1, 2}, then {0, 1, 2}.
    std::vector<HealthReason> merged = a;
    merged.insert(merged.end(), b.begin(), b.end());
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

}  // namespace

ArmedHealth::ArmedHealth(std::shared_ptr<RecordingHealthRuntime> runtime) : runtime_(std::move(runtime)) {
    if (!runtime_)
        throw std::invalid_argument("ArmedHealth needs a health runtime");
}

// A refusal never disturbs the health of a running recording.
void ArmedHealth::refuseStart(const std::vector<HealthReason>& reasons, Instant at) {
    RecordingHealth& health = *runtime_->health();
    const RecordingHealthState state = health.state();
    if (state.is<RecordingHealthState::Recording>() || state.is<RecordingHealthState::Paused>())
        return;
    health.goProblem(armingUnion(PanelState(state).reasons(), reasons));
    startRefusedAt_ = at;
}

void ArmedHealth::releaseRefusal(Instant now, const CheckSupplier& check) {
    RecordingHealth& health = *runtime_->health();
    if (!health.state().is<RecordingHealthState::Problem>()) {
        startRefusedAt_.reset();
        return;
    }
    // Needs startRefusedAt_ to be set, which follow() tests. A pass at the very instant of the
    // refusal keeps it without computing the check.
    if (now <= *startRefusedAt_ || check().traffic == PreMeetingCheckResult::Traffic::red)
        return;
    startRefusedAt_.reset();
    if (check().reasons.empty()) {
        health.goIdle();
    } else {
        health.goProblem(check().reasons);
    }
}

void ArmedHealth::follow(Instant now, bool promoted, const CheckSupplier& check) {
    if (startRefusedAt_)
        releaseRefusal(now, check);
    RecordingHealth& health = *runtime_->health();
    // Held as a copy, so armedState and problem stay valid while the health is moved below.
    const RecordingHealthState state = health.state();
    const bool red = promoted && check().traffic == PreMeetingCheckResult::Traffic::red;
    if (const auto* armedState = state.as<RecordingHealthState::Armed>()) {
        if (promoted) {
            red ? health.goIdle() : health.goArmed(check());
        } else if (!armedState->result.reasons.empty() && !armingHasRed(armedState->result.reasons)) {
            health.goProblem(armedState->result.reasons);
        } else {
            health.goIdle();
        }
    } else if (const auto* problem = state.as<RecordingHealthState::Problem>()) {
        // The problem's amber reasons join the check's in the armed result, but the next promoted
        // pass that finds the health armed replaces them with the check alone.
        if (promoted && !problem->reasons.empty() && !armingHasRed(problem->reasons) && !red)
            health.goArmed(PreMeetingCheckResult::evaluate(armingUnion(check().reasons, problem->reasons)));
    } else if (state.is<RecordingHealthState::Idle>() && promoted && !red) {
        health.goArmed(check());
    }
}

}  // namespace ruzovired
