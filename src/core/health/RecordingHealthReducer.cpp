/*
 * Computes the next health state from the current one and an event, with no side effects, so the
 * caller does the storing and notifying. Arming, recording, problem and idle events apply from any
 * state, while pause, resume and observe depend on the current one. Wherever a recording is asked
 * for, a red reason turns it into a problem instead.
 */
#include "health/RecordingHealthReducer.h"

#include <type_traits>

namespace ruzovired::RecordingHealthReducer {
namespace {

using State = RecordingHealthState;
namespace Event = RecordingHealthEvent;

bool hasRed(const std::vector<HealthReason>& reasons) {
    return severityOf(reasons) == HealthSeverity::red;
}

// Problem when a red reason is present, else recording; the list as given.
State recordingOrProblem(double elapsed, std::vector<HealthReason> reasons) {
    if (hasRed(reasons)) {
        // The elapsed time is dropped here; a later Observe or GoResumed brings its own.
        return State::problem(std::move(reasons));
    }
    return State::recording(elapsed, std::move(reasons));
}

}  // namespace

RecordingHealthState reduce(const RecordingHealthState& state, const RecordingHealthEvent::Any& event) {
    return std::visit(
        [&state](const auto& e) -> State {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Event::GoArmed>) {
                // A red check shows as a problem even though nothing is being recorded, and an
                // Observe or GoPaused event is then accepted as well.
                if (e.result.traffic == PreMeetingCheckResult::Traffic::red) {
                    return State::problem(e.result.reasons);
                }
                return State::armed(e.result);
            } else if constexpr (std::is_same_v<E, Event::GoRecording>) {
                return recordingOrProblem(e.elapsed, e.reasons);
            } else if constexpr (std::is_same_v<E, Event::GoProblem>) {
                // Taken as given, without testing that a red reason is present.
                return State::problem(e.reasons);
            } else if constexpr (std::is_same_v<E, Event::GoPaused>) {
                // Pausing discards the reasons, so resuming must supply a fresh list.
                if (state.is<State::Recording>() || state.is<State::Problem>()) {
                    return State::paused(e.elapsed);
                }
                return state;
            } else if constexpr (std::is_same_v<E, Event::GoResumed>) {
                // A resume outside a pause changes nothing, so a stray one cannot start a
                // recording from idle or armed.
                if (state.is<State::Paused>()) {
                    return recordingOrProblem(e.elapsed, normalizedReasons(e.reasons));
                }
                return state;
            } else if constexpr (std::is_same_v<E, Event::Observe>) {
                // This works in both directions: a red reason moves a recording to problem, and a
                // later list without one moves it back. While paused, armed or idle, observations
                // are ignored.
                if (state.is<State::Recording>() || state.is<State::Problem>()) {
                    return recordingOrProblem(e.elapsed, normalizedReasons(e.reasons));
                }
                return state;
            } else {
                // Adding an event type to Any without a branch above stops the build here instead
                // of falling through to idle.
                static_assert(std::is_same_v<E, Event::GoIdle>);
                return State::idle();
            }
        },
        event);
}

}  // namespace ruzovired::RecordingHealthReducer
