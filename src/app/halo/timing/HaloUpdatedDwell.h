#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "halo/timing/HaloDelayScheduler.h"

namespace ruzovired {

// The pausable dwell of the update note: it runs, pauses while the pointer is on the note, resumes,
// and calls its elapse action at most once per `begin`. Running: an action and a start mark; paused:
// an action and no mark; idle: no action. The scheduler's action holds the dwell weakly. Main thread.
class HaloUpdatedDwell {
  public:
    // Seconds on a steady clock (the default).
    using Clock = std::function<double()>;

    explicit HaloUpdatedDwell(std::shared_ptr<HaloDelayScheduler> scheduler, Clock now = steadySeconds);

    void begin(double seconds, std::function<void()> onElapsed);
    void pause();
    void resume();
    void cancel();
    // The part of the dwell left, 0…1; 0 before any begin.
    double fractionRemaining() const;

    double total() const { return total_; }
    double remainingAtMark() const { return remainingAtMark_; }
    const std::optional<double>& runningSince() const { return runningSince_; }
    bool isRunning() const { return onElapsed_ && runningSince_; }
    bool isPaused() const { return onElapsed_ && !runningSince_; }
    // Has its elapse action: running or paused.
    bool isActive() const { return static_cast<bool>(onElapsed_); }

    static double steadySeconds();

  private:
    void run();
    void elapse();

    std::shared_ptr<HaloDelayScheduler> scheduler_;
    Clock now_;
    double total_ = 0;
    double remainingAtMark_ = 0;
    std::optional<double> runningSince_;
    std::function<void()> onElapsed_;
    std::shared_ptr<HaloUpdatedDwell*> self_;
};

}  // namespace ruzovired
