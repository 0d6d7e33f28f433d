/*
 * Turns audio peaks, capture statuses and session events into the reasons and active time handed
 * to the recording health state. One mutex guards the session fields and callbacks, and it is
 * released before the trackers, the escalator, the health state or a callback is called. A tick
 * copies what it needs under the lock, feeds the trackers, merges their reasons in snapshot and
 * publishes the result. The session generation rises at each start and end, which ties slow
 * answers and escalations to the session they came from.
 */
#include "health/HealthMonitor.h"

#include <algorithm>
#include <utility>

#include "capture/CaptureStatusSource.h"
#include "health/ASRReachabilityHold.h"
#include "health/CallAudioPaceTracker.h"
#include "health/RecordingHealth.h"
#include "health/RetapHealthTracker.h"
#include "health/SilentChannelWatchdog.h"

namespace ruzovired {
namespace {

bool contains(const std::vector<HealthReason>& reasons, HealthReason reason) {
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

std::shared_ptr<CallAudioPaceTracker> paceOrNew(std::shared_ptr<CallAudioPaceTracker> pace,
                                                const std::shared_ptr<const HealthClock>& clock) {
    return pace ? std::move(pace) : std::make_shared<CallAudioPaceTracker>(clock);
}

}  // namespace

// Members initialize in declaration order, so pace_ must stay declared before clock_: paceOrNew
// reads parts.clock, which the clock_ initializer then moves from.
HealthMonitor::HealthMonitor(Parts parts)
    : health_(std::move(parts.health)),
      watchdog_(std::move(parts.watchdog)),
      retap_(std::move(parts.retap)),
      pace_(paceOrNew(std::move(parts.pace), parts.clock)),
      asrHold_(std::move(parts.asrHold)),
      clock_(std::move(parts.clock)),
      runawayThreshold_(parts.runawayThreshold) {}

void HealthMonitor::setOnRunawayElapsed(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    runawayObserver_ = std::move(callback);
}

void HealthMonitor::setOnBothSilentEscalation(std::function<void(const BothSilentEscalation&)> callback) {
    std::lock_guard lock(mutex_);
    bothSilentObserver_ = std::move(callback);
}

void HealthMonitor::setOnSessionDidEnd(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    sessionEndObserver_ = std::move(callback);
}

std::optional<std::uint64_t> HealthMonitor::liveSession() const {
    std::lock_guard lock(mutex_);
    if (!startedAt_) {
        return std::nullopt;
    }
    return sessionGeneration_;
}

// The caller holds mutex_ and has checked startedAt_. An open pause is subtracted too, so the
// value stands still while paused: started at 100, paused at 160, now 200 gives 200 − 100 − 0 − 40
// = 60.
double HealthMonitor::activeTimeLocked(double now) const {
    const double pausedNow = pausedAt_ ? now - *pausedAt_ : 0;
    return now - *startedAt_ - pausedTotal_ - pausedNow;
}

void HealthMonitor::sessionDidStart(std::optional<double> callAudioFramesPerSecond) {
    const double now = clock_->now();
    {
        std::lock_guard lock(mutex_);
        startedAt_ = now;
        pausedAt_.reset();
        pausedTotal_ = 0;
        ++sessionGeneration_;
        runawayFired_ = false;
        asrReasons_.clear();
        externalReasons_.clear();
    }
    retap_->reset();
    watchdog_->reset();
    pace_->reset(callAudioFramesPerSecond);
    escalator_.reset();
    health_->goRecording(0, {});
}

void HealthMonitor::sessionDidPause() {
    const double now = clock_->now();
    double elapsed = 0;
    {
        std::lock_guard lock(mutex_);
        // A second pause is ignored; it would move pausedAt_ forward and count the time since the
        // first pause as active.
        if (!startedAt_ || pausedAt_) {
            return;
        }
        pausedAt_ = now;
        elapsed = now - *startedAt_ - pausedTotal_;
    }
    health_->goPaused(elapsed);
}

void HealthMonitor::sessionDidResume() {
    {
        std::lock_guard lock(mutex_);
        if (!startedAt_ || !pausedAt_) {
            return;
        }
    }
    // Both restarts happen while pausedAt_ is still set, because tick leaves the trackers alone
    // during a pause. Clearing it first would let a tick judge the paused stretch as silence or
    // missing frames.
    watchdog_->restartSilenceTimers();
    pace_->restartWindow();
    const double now = clock_->now();
    double elapsed = 0;
    {
        std::lock_guard lock(mutex_);
        // The lock was released in between, so another thread may have resumed or ended the
        // session; without this second check an empty optional could be dereferenced.
        if (!startedAt_ || !pausedAt_) {
            return;
        }
        pausedTotal_ += now - *pausedAt_;
        pausedAt_.reset();
        elapsed = activeTimeLocked(now);
    }
    health_->goResumed(elapsed, snapshot(watchdog_->activeReasons()));
}

void HealthMonitor::sessionDidEnd() {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        startedAt_.reset();
        pausedAt_.reset();
        ++sessionGeneration_;
        runawayFired_ = false;
        pausedTotal_ = 0;
        asrReasons_.clear();
        externalReasons_.clear();
        // Copied here and called after the lock is released, so the callback may call back into
        // the monitor, whose mutex is not recursive.
        observer = sessionEndObserver_;
    }
    watchdog_->observe(0, 0, false, false, false);
    escalator_.reset();
    health_->goIdle();
    if (observer) {
        observer();
    }
}

void HealthMonitor::tick(float systemPeak, float micPeak, bool captureRunning, bool farSideExpected) {
    const double now = clock_->now();
    double active = 0;
    bool paused = false;
    bool runawayDue = false;
    std::uint64_t generation = 0;
    std::function<void()> runawayObserver;
    std::function<void(const BothSilentEscalation&)> bothSilentObserver;
    {
        std::lock_guard lock(mutex_);
        if (!startedAt_) {
            return;
        }
        active = activeTimeLocked(now);
        // The flag is set under the lock, so overlapping ticks report the limit at most once a
        // session, and it is set even when no callback is installed. With the default of 28800 s,
        // a session 29000 s old with 600 s of pauses has 28400 active seconds and is not due yet.
        if (active >= runawayThreshold_ && !runawayFired_) {
            runawayFired_ = true;
            runawayDue = true;
        }
        paused = pausedAt_.has_value();
        generation = sessionGeneration_;
        runawayObserver = runawayObserver_;
        bothSilentObserver = bothSilentObserver_;
    }
    // A paused tick leaves the trackers and the health state alone, but the runaway callback below
    // can still run: the limit may have been crossed between the last tick and the pause.
    if (!paused) {
        retap_->tick();
        retap_->noteSystemBuffer(systemPeak);
        pace_->tick();
        auto silence = watchdog_->observe(systemPeak, micPeak, true, captureRunning, farSideExpected);
        // Follows the watchdog's observe so that bothSilentSince is read after this tick's peaks
        // have gone in.
        const auto escalation = escalator_.observe(now, watchdog_->bothSilentSince(), generation);
        health_->observe(snapshot(std::move(silence)), active);
        if (escalation && bothSilentObserver) {
            bothSilentObserver(*escalation);
        }
    }
    if (runawayDue && runawayObserver) {
        runawayObserver();
    }
}

// Takes mutex_ itself for the last two lists, so callers must not hold it. Unavailable call audio
// suppresses the pace reasons, and a pace reason replaces systemChannelSilent, so one problem is
// not reported twice: silence of both channels plus callAudioOutOfStep leaves micChannelSilent and
// callAudioOutOfStep.
std::vector<HealthReason> HealthMonitor::snapshot(std::vector<HealthReason> silence) const {
    const auto retapReasons = retap_->activeReasons();
    std::vector<HealthReason> paceReasons;
    if (!contains(retapReasons, HealthReason::systemChannelUnavailable)) {
        paceReasons = pace_->activeReasons();
    }
    if (!paceReasons.empty()) {
        std::erase(silence, HealthReason::systemChannelSilent);
    }
    std::vector<HealthReason> result = std::move(silence);
    result.insert(result.end(), retapReasons.begin(), retapReasons.end());
    result.insert(result.end(), paceReasons.begin(), paceReasons.end());
    std::lock_guard lock(mutex_);
    result.insert(result.end(), asrReasons_.begin(), asrReasons_.end());
    result.insert(result.end(), externalReasons_.begin(), externalReasons_.end());
    return result;
}

void HealthMonitor::noteCallAudio(std::uint64_t frames) {
    pace_->noteFrames(frames);
}

void HealthMonitor::noteCaptureStatus(const CaptureStatus& status) {
    switch (status.kind()) {
        case CaptureStatus::Kind::systemChannelUnavailable:
        case CaptureStatus::Kind::failed:
            retap_->noteRetapFailed();
            pace_->restartWindow();
            break;
        case CaptureStatus::Kind::running:
            retap_->noteRetapSucceeded();
            // Starts the pace evaluation over, so the gap while call audio was being rebuilt is
            // not held against the frames that follow.
            pace_->restartWindow();
            break;
        case CaptureStatus::Kind::retappingOutputDevice:
            retap_->noteRetappingStarted();
            break;
        case CaptureStatus::Kind::idle:
        case CaptureStatus::Kind::reattachingMicrophone:
        case CaptureStatus::Kind::microphoneUnavailable:
            break;
    }
}

void HealthMonitor::observeCaptureStatus(CaptureStatusSource& watcher) {
    // The weak pointer keeps the callback from extending the monitor's life; lock() then holds the
    // monitor for the length of one call.
    watcher.observeStatus([weak = weak_from_this()](const CaptureStatus& status) {
        if (auto monitor = weak.lock()) {
            monitor->noteCaptureStatus(status);
        }
    });
}

void HealthMonitor::noteMicStatus(const CaptureStatus& status) {
    std::lock_guard lock(mutex_);
    micStatus_ = status;
}

CaptureStatus HealthMonitor::micCaptureStatus() const {
    std::lock_guard lock(mutex_);
    return micStatus_;
}

void HealthMonitor::setExternalReasons(std::vector<HealthReason> reasons) {
    const double now = clock_->now();
    std::optional<double> elapsed;
    {
        std::lock_guard lock(mutex_);
        externalReasons_ = std::move(reasons);
        if (startedAt_) {
            elapsed = activeTimeLocked(now);
        }
    }
    // A live session publishes the change at once instead of waiting for the next tick. Without
    // one the list is only stored, and the next session start clears it.
    if (elapsed) {
        health_->observe(snapshot(watchdog_->activeReasons()), *elapsed);
    }
}

void HealthMonitor::acknowledgeBothSilence() {
    escalator_.acknowledge();
}

std::optional<double> HealthMonitor::secondsSince(std::optional<double> since) const {
    {
        std::lock_guard lock(mutex_);
        if (!startedAt_ || pausedAt_) {
            return std::nullopt;
        }
    }
    if (!since) {
        return std::nullopt;
    }
    return std::max(0.0, clock_->now() - *since);
}

std::optional<double> HealthMonitor::bothSilentSeconds() const {
    return secondsSince(watchdog_->bothSilentSince());
}

std::optional<double> HealthMonitor::themSilentSeconds() const {
    return secondsSince(watchdog_->themSilentSince());
}

void HealthMonitor::refreshASRReachability() {
    if (!asrHold_) {
        return;
    }
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!startedAt_) {
            return;
        }
        generation = sessionGeneration_;
    }
    // Runs without the lock because the probe can block. The session may change meanwhile, so the
    // generation is compared afterwards: asked in 3, ended as 4 and restarted as 5, the answer is
    // dropped. A stored answer reaches the health state with the next snapshot.
    const auto answer = asrHold_->refresh();
    std::lock_guard lock(mutex_);
    if (startedAt_ && sessionGeneration_ == generation) {
        asrReasons_ = answer.inHold ? std::vector<HealthReason>{}
                                    : std::vector<HealthReason>{HealthReason::asrUnreachable};
    }
}

}  // namespace ruzovired
