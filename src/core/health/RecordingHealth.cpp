/*
 * Holds the current health state behind a mutex and tells others when it changes. The go methods
 * and observe wrap their arguments in an event and pass it to apply, where the reducer computes
 * the next state. When that differs, apply stores it and then, outside the lock, calls the
 * observers, writes the log line and calls onChange, in that order.
 */
#include "health/RecordingHealth.h"

#include <utility>

#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "health/RecordingHealthReducer.h"

namespace ruzovired {
namespace {

LogEvent::HealthStateName logName(const RecordingHealthState& state) {
    using State = RecordingHealthState;
    if (state.is<State::Armed>()) {
        return LogEvent::HealthStateName::armed;
    }
    if (state.is<State::Recording>()) {
        return LogEvent::HealthStateName::recording;
    }
    if (state.is<State::Paused>()) {
        return LogEvent::HealthStateName::paused;
    }
    if (state.is<State::Problem>()) {
        return LogEvent::HealthStateName::problem;
    }
    return LogEvent::HealthStateName::idle;
}

}  // namespace

RecordingHealth::RecordingHealth(State state) : state_(std::move(state)) {}

RecordingHealth::State RecordingHealth::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void RecordingHealth::setOnChange(Observer onChange) {
    std::lock_guard lock(mutex_);
    onChange_ = std::move(onChange);
}

void RecordingHealth::setEventLog(std::shared_ptr<RuzoviredEventLog> eventLog) {
    std::lock_guard lock(mutex_);
    eventLog_ = std::move(eventLog);
}

RecordingHealth::ObserverId RecordingHealth::addObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    const ObserverId id = nextObserverId_++;
    // The observer must hold a callable, because apply invokes it without the emptiness test that
    // onChange gets.
    observers_.emplace(id, std::move(observer));
    return id;
}

void RecordingHealth::removeObserver(ObserverId id) {
    std::lock_guard lock(mutex_);
    observers_.erase(id);
}

void RecordingHealth::apply(const RecordingHealthEvent::Any& event) {
    State next;
    State previous;
    Observer onChange;
    std::vector<Observer> observers;
    std::shared_ptr<RuzoviredEventLog> eventLog;
    {
        std::lock_guard lock(mutex_);
        // Reducing and storing happen under one lock, so two threads applying events cannot both
        // start from the same old state and lose a transition.
        next = RecordingHealthReducer::reduce(state_, event);
        if (next == state_) {
            return;
        }
        previous = std::exchange(state_, next);
        // Copies are taken so the callbacks can run unlocked; an observer may then call state or
        // removeObserver without deadlocking on the mutex. One removed after this point still
        // receives this change.
        onChange = onChange_;
        eventLog = eventLog_;
        for (const auto& [id, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    // Observers run in the order they were added, since the map is sorted by ascending id.
    for (const auto& observer : observers) {
        observer(next);
    }
    const auto from = logName(previous);
    const auto to = logName(next);
    auto reasons = next.reasons();
    // Elapsed time alone does not count: going from 12 to 13 seconds with the same reasons
    // notifies observers but writes no log line.
    if (eventLog && (from != to || previous.reasons() != reasons)) {
        eventLog->record(LogEvent::healthChanged(from, to, std::move(reasons)));
    }
    if (onChange) {
        onChange(next);
    }
}

void RecordingHealth::goArmed(PreMeetingCheckResult result) {
    apply(RecordingHealthEvent::GoArmed{std::move(result)});
}

void RecordingHealth::goRecording(double elapsed, std::vector<HealthReason> reasons) {
    apply(RecordingHealthEvent::GoRecording{elapsed, std::move(reasons)});
}

void RecordingHealth::goProblem(std::vector<HealthReason> reasons) {
    apply(RecordingHealthEvent::GoProblem{std::move(reasons)});
}

void RecordingHealth::goPaused(double elapsed) {
    apply(RecordingHealthEvent::GoPaused{elapsed});
}

void RecordingHealth::goResumed(double elapsed, std::vector<HealthReason> reasons) {
    apply(RecordingHealthEvent::GoResumed{elapsed, std::move(reasons)});
}

void RecordingHealth::observe(std::vector<HealthReason> reasons, double elapsed) {
    apply(RecordingHealthEvent::Observe{std::move(reasons), elapsed});
}

void RecordingHealth::goIdle() {
    apply(RecordingHealthEvent::GoIdle{});
}

}  // namespace ruzovired
