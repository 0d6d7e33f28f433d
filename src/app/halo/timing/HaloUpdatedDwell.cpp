/*
 * Counts a dwell down across pauses from two values: the seconds left at the last mark and the
 * clock reading at that mark. Beginning and resuming both go through `run`, which sets the mark
 * and schedules the rest; pausing folds the time since the mark into the remainder and drops the
 * scheduled action.
 */
#include "halo/timing/HaloUpdatedDwell.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace ruzovired {

HaloUpdatedDwell::HaloUpdatedDwell(std::shared_ptr<HaloDelayScheduler> scheduler, Clock now)
    : scheduler_(std::move(scheduler)),
      now_(std::move(now)),
      self_(std::make_shared<HaloUpdatedDwell*>(this)) {}

double HaloUpdatedDwell::steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void HaloUpdatedDwell::run() {
    runningSince_ = now_();
    // The scheduler is shared and may outlive the dwell; the lock then fails and nothing is
    // called.
    std::weak_ptr<HaloUpdatedDwell*> weak = self_;
    scheduler_->schedule(remainingAtMark_, [weak] {
        if (auto self = weak.lock()) {
            (*self)->elapse();
        }
    });
}

void HaloUpdatedDwell::begin(double seconds, std::function<void()> onElapsed) {
    scheduler_->cancel();
    total_ = seconds;
    remainingAtMark_ = seconds;
    onElapsed_ = std::move(onElapsed);
    run();
}

void HaloUpdatedDwell::pause() {
    if (!isRunning()) {
        return;
    }
    const double left = remainingAtMark_ - (now_() - *runningSince_);
    // With 5 s left at mark 100 and the clock at 102, 3 s remain. A pause past the end keeps 0, so
    // resuming schedules a zero delay.
    remainingAtMark_ = std::isnan(left) ? 0 : std::max(left, 0.0);
    runningSince_.reset();
    scheduler_->cancel();
}

void HaloUpdatedDwell::resume() {
    if (isPaused()) {
        run();
    }
}

void HaloUpdatedDwell::cancel() {
    scheduler_->cancel();
    runningSince_.reset();
    onElapsed_ = nullptr;
}

void HaloUpdatedDwell::elapse() {
    runningSince_.reset();
    remainingAtMark_ = 0;
    // Emptied before the call, so an action that begins a new dwell keeps the state it sets.
    auto action = std::exchange(onElapsed_, nullptr);
    if (action) {
        action();
    }
}

double HaloUpdatedDwell::fractionRemaining() const {
    const double now = now_();
    if (!(total_ > 0)) {
        return 0;
    }
    const double left = runningSince_ ? remainingAtMark_ - (now - *runningSince_) : remainingAtMark_;
    const double fraction = left / total_;
    if (std::isnan(fraction)) {
        return 0;
    }
    return std::clamp(fraction, 0.0, 1.0);
}

}  // namespace ruzovired
