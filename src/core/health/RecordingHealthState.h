#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "health/HealthReason.h"
#include "health/PreMeetingCheckResult.h"

namespace ruzovired {

// How the recording, or the readiness for the next one, stands.
class RecordingHealthState {
  public:
    struct Armed {
        PreMeetingCheckResult result;
        bool operator==(const Armed&) const = default;
    };
    struct Recording {
        // Seconds of active time.
        double elapsed = 0;
        std::vector<HealthReason> reasons;
        bool operator==(const Recording&) const = default;
    };
    struct Paused {
        double elapsed = 0;
        bool operator==(const Paused&) const = default;
    };
    struct Problem {
        std::vector<HealthReason> reasons;
        bool operator==(const Problem&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    using Value = std::variant<Armed, Recording, Paused, Problem, Idle>;

    RecordingHealthState() : value_(Idle{}) {}
    // NOLINTNEXTLINE(google-explicit-constructor): each case is a state.
    RecordingHealthState(Value value) : value_(std::move(value)) {}

    static RecordingHealthState armed(PreMeetingCheckResult result) {
        return Value(Armed{std::move(result)});
    }
    static RecordingHealthState recording(double elapsed, std::vector<HealthReason> reasons) {
        return Value(Recording{elapsed, std::move(reasons)});
    }
    static RecordingHealthState paused(double elapsed) { return Value(Paused{elapsed}); }
    static RecordingHealthState problem(std::vector<HealthReason> reasons) {
        return Value(Problem{std::move(reasons)});
    }
    static RecordingHealthState idle() { return Value(Idle{}); }

    const Value& value() const { return value_; }
    template <class Case>
    bool is() const {
        return std::holds_alternative<Case>(value_);
    }
    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value_);
    }

    // The reasons the state carries: the check's for armed, its own for recording and problem,
    // none for paused and idle.
    std::vector<HealthReason> reasons() const;

    bool operator==(const RecordingHealthState&) const = default;

  private:
    Value value_;
};

}  // namespace ruzovired
