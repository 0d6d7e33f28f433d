/*
 * Compares the number of audio frames received with the number the nominal rate predicts, and
 * raises a reason after enough bad comparisons in a row. noteFrames only counts; tick samples that
 * count against the clock and does the judging. Nothing is judged until reset has supplied a
 * positive rate and a frame has arrived.
 */
#include "health/CallAudioPaceTracker.h"

#include <cmath>
#include <utility>

namespace ruzovired {

CallAudioPaceTracker::CallAudioPaceTracker(std::shared_ptr<const HealthClock> clock)
    : clock_(std::move(clock)) {}

void CallAudioPaceTracker::reset(std::optional<double> framesPerSecond) {
    std::lock_guard lock(mutex_);
    framesPerSecond_ = framesPerSecond && *framesPerSecond > 0 ? framesPerSecond : std::nullopt;
    frames_ = 0;
    sawFrames_ = false;
    // Old marks must go along with the count: the frame difference is unsigned and would wrap if a
    // mark exceeded frames_.
    marks_.clear();
    consecutiveBad_ = 0;
    raised_ = false;
}

void CallAudioPaceTracker::noteFrames(std::uint64_t count) {
    std::lock_guard lock(mutex_);
    frames_ += count;
    if (count != 0) {
        sawFrames_ = true;
    }
}

void CallAudioPaceTracker::restartWindow() {
    // The rate and frame count stay, so the next tick simply takes a new baseline.
    std::lock_guard lock(mutex_);
    marks_.clear();
    consecutiveBad_ = 0;
    raised_ = false;
}

void CallAudioPaceTracker::tick() {
    const double now = clock_->now();
    std::lock_guard lock(mutex_);
    if (!framesPerSecond_ || !sawFrames_) {
        return;
    }
    if (marks_.empty()) {
        marks_.push_back({now, frames_});
        return;
    }
    if (now - marks_.back().at < evaluateEverySeconds) {
        return;
    }
    // Compares with the mark before the previous one, so each window spans two intervals and
    // overlaps the one before.
    if (marks_.size() == 2) {
        compareLocked(marks_.front(), now);
    }
    marks_.push_back({now, frames_});
    if (marks_.size() > 2) {
        marks_.erase(marks_.begin());
    }
}

void CallAudioPaceTracker::compareLocked(const Mark& older, double now) {
    const double delta = static_cast<double>(frames_ - older.frames);
    const double expected = *framesPerSecond_ * (now - older.at);
    // Too many frames count as bad just like too few, and one good window clears both the streak
    // and the raised state.
    if (std::fabs(delta - expected) <= expected * tolerance) {
        consecutiveBad_ = 0;
        raised_ = false;
        return;
    }
    if (++consecutiveBad_ >= badEvaluationsToRaise) {
        raised_ = true;
    }
}

std::vector<HealthReason> CallAudioPaceTracker::activeReasons() const {
    std::lock_guard lock(mutex_);
    if (raised_) {
        return {HealthReason::callAudioOutOfStep};
    }
    return {};
}

bool CallAudioPaceTracker::isRaised() const {
    std::lock_guard lock(mutex_);
    return raised_;
}

}  // namespace ruzovired
