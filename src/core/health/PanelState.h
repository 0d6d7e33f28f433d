#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "health/HealthReason.h"
#include "health/PreMeetingCheckResult.h"
#include "health/RecordingHealthState.h"

namespace ruzovired {

// The health state as the panel shows it: elapsed time in whole seconds.
struct PanelState {
    struct Armed {
        PreMeetingCheckResult result;
        bool operator==(const Armed&) const = default;
    };
    struct Recording {
        int elapsedSeconds = 0;
        std::vector<HealthReason> reasons;
        bool operator==(const Recording&) const = default;
    };
    struct Paused {
        int elapsedSeconds = 0;
        bool operator==(const Paused&) const = default;
    };
    struct Problem {
        std::vector<HealthReason> reasons;
        bool operator==(const Problem&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    using Kind = std::variant<Armed, Recording, Paused, Problem, Idle>;

    Kind kind = Idle{};

    PanelState() = default;
    explicit PanelState(Kind kind) : kind(std::move(kind)) {}
    // Elapsed times floored to whole seconds.
    explicit PanelState(const RecordingHealthState& state);

    // The whole seconds of recording and paused; nothing otherwise.
    std::optional<int> elapsedSeconds() const;
    // The check's reasons for armed, those of recording and problem, none otherwise.
    std::vector<HealthReason> reasons() const;

    bool operator==(const PanelState&) const = default;
};

}  // namespace ruzovired
