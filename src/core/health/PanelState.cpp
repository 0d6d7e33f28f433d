/*
 * Converts the recording health state into the value the panel draws, cutting elapsed time to
 * whole seconds so that two recordings differing by a fraction within the same second compare
 * equal. The constructor picks the variant alternative, and the two getters read from it.
 */
#include "health/PanelState.h"

#include <cmath>

namespace ruzovired {
namespace {

int wholeSeconds(double elapsed) {
    // Flooring before the cast matters below zero: 59.9 gives 59, while -0.5 gives -1 where a bare
    // cast gives 0. The value must fit an int.
    return static_cast<int>(std::floor(elapsed));
}

}  // namespace

PanelState::PanelState(const RecordingHealthState& state) {
    using State = RecordingHealthState;
    if (const auto* armed = state.as<State::Armed>()) {
        kind = Armed{armed->result};
    } else if (const auto* recording = state.as<State::Recording>()) {
        kind = Recording{wholeSeconds(recording->elapsed), recording->reasons};
    } else if (const auto* paused = state.as<State::Paused>()) {
        kind = Paused{wholeSeconds(paused->elapsed)};
    } else if (const auto* problem = state.as<State::Problem>()) {
        kind = Problem{problem->reasons};
    } else {
        // Also catches any state that none of the four tests above matched.
        kind = Idle{};
    }
}

std::optional<int> PanelState::elapsedSeconds() const {
    if (const auto* recording = std::get_if<Recording>(&kind)) {
        return recording->elapsedSeconds;
    }
    if (const auto* paused = std::get_if<Paused>(&kind)) {
        return paused->elapsedSeconds;
    }
    return std::nullopt;
}

std::vector<HealthReason> PanelState::reasons() const {
    if (const auto* armed = std::get_if<Armed>(&kind)) {
        return armed->result.reasons;
    }
    if (const auto* recording = std::get_if<Recording>(&kind)) {
        return recording->reasons;
    }
    if (const auto* problem = std::get_if<Problem>(&kind)) {
        return problem->reasons;
    }
    return {};
}

}  // namespace ruzovired
