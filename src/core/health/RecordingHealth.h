#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "health/RecordingHealthEvent.h"
#include "health/RecordingHealthState.h"

namespace ruzovired {

class RuzoviredEventLog;

// The one observable value that says how the recording, or the readiness for the next one, stands.
// It changes only through events; each change with a new state name or new reasons is written to
// the event log as a healthChanged line. Observers and onChange are called after the state is set,
// with no lock held, on the thread that applied the event.
class RecordingHealth {
  public:
    using State = RecordingHealthState;
    using Observer = std::function<void(const State&)>;
    using ObserverId = std::uint64_t;

    explicit RecordingHealth(State state = State::idle());
    RecordingHealth(const RecordingHealth&) = delete;
    RecordingHealth& operator=(const RecordingHealth&) = delete;

    State state() const;

    void setOnChange(Observer onChange);
    void setEventLog(std::shared_ptr<RuzoviredEventLog> eventLog);
    // Called with every new state (a state equal to the current one notifies nobody).
    ObserverId addObserver(Observer observer);
    void removeObserver(ObserverId id);

    void apply(const RecordingHealthEvent::Any& event);

    void goArmed(PreMeetingCheckResult result);
    void goRecording(double elapsed, std::vector<HealthReason> reasons);
    void goProblem(std::vector<HealthReason> reasons);
    void goPaused(double elapsed);
    void goResumed(double elapsed, std::vector<HealthReason> reasons);
    void observe(std::vector<HealthReason> reasons, double elapsed);
    void goIdle();

  private:
    mutable std::mutex mutex_;
    State state_;
    Observer onChange_;
    std::shared_ptr<RuzoviredEventLog> eventLog_;
    std::map<ObserverId, Observer> observers_;
    ObserverId nextObserverId_ = 1;
};

}  // namespace ruzovired
