/*
 * Builds the health objects and drives them while a session runs. Levels submitted by the
 * recording session are parked under the mutex, and the scheduler's tick takes them out, works out
 * whether far-side sound is expected and passes both to the monitor, then to the levels observer.
 * Calls to the monitor, scheduler, watcher and observer are made with the mutex released. Starting
 * resets the shared flags before ticking begins, and ending clears them after the scheduler is
 * told to stop.
 */
#include "health/RecordingHealthRuntime.h"

#include <utility>

#include "capture/CaptureStatusSource.h"
#include "capture/DeviceWatching.h"
#include "health/ASRReachabilityHold.h"
#include "health/CallAudioPaceTracker.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealth.h"
#include "health/RetapHealthTracker.h"
#include "health/SilentChannelWatchdog.h"
#include "meetings/calls/CallEndWatching.h"
#include "support/HealthTickScheduler.h"

namespace ruzovired {
namespace {

std::shared_ptr<HealthMonitor> makeMonitor(std::shared_ptr<RecordingHealth> health,
                                           std::shared_ptr<SilentChannelWatchdog> watchdog,
                                           std::shared_ptr<RetapHealthTracker> retap,
                                           std::shared_ptr<ASRReachabilityProbe> probe,
                                           const std::shared_ptr<const HealthClock>& clock) {
    HealthMonitor::Parts parts;
    parts.health = std::move(health);
    parts.watchdog = std::move(watchdog);
    parts.retap = std::move(retap);
    parts.pace = std::make_shared<CallAudioPaceTracker>(clock);
    // Without a probe the hold stays null, so the monitor gets no reachability source.
    if (probe) {
        parts.asrHold = std::make_shared<ASRReachabilityHold>(std::move(probe), clock);
    }
    parts.clock = clock;
    parts.runawayThreshold = HealthMonitor::runawayThresholdSeconds;
    return std::make_shared<HealthMonitor>(std::move(parts));
}

}  // namespace

RecordingHealthRuntime::RecordingHealthRuntime(std::shared_ptr<ASRReachabilityProbe> asrProbe,
                                               std::shared_ptr<const HealthClock> clock,
                                               std::shared_ptr<HealthTickScheduler> scheduler,
                                               double tickInterval)
    : health_(std::make_shared<RecordingHealth>()),
      watchdog_(std::make_shared<SilentChannelWatchdog>(clock)),
      retap_(std::make_shared<RetapHealthTracker>(clock)),
      monitor_(makeMonitor(health_, watchdog_, retap_, std::move(asrProbe), clock)),
      scheduler_(std::move(scheduler)),
      tickInterval_(tickInterval) {}

void RecordingHealthRuntime::sessionDidStart(std::optional<double> callAudioFramesPerSecond,
                                             bool farSideFallback) {
    std::shared_ptr<CallEndWatching> callEndWatcher;
    {
        std::lock_guard lock(mutex_);
        // Resetting before the scheduler starts keeps the first tick from using a sample left over
        // from an earlier session.
        live_ = true;
        farSideFallback_ = farSideFallback;
        pending_.reset();
        sawAnyLevels_ = false;
        callEndWatcher = callEndWatcher_;
    }
    monitor_->sessionDidStart(callAudioFramesPerSecond);
    // The weak reference keeps the scheduler from holding this object alive. If the object is not
    // owned by a shared_ptr, the lock fails and ticks do nothing.
    scheduler_->start(tickInterval_, [weak = weak_from_this()] {
        if (auto runtime = weak.lock()) {
            runtime->tickFromLatestSample();
        }
    });
    // The watcher was copied under the lock, so one set during the session is not started here; it
    // is still asked for the far side on later ticks.
    if (callEndWatcher) {
        callEndWatcher->start();
    }
}

void RecordingHealthRuntime::sessionDidPause() {
    // Just the monitor is told: the scheduler keeps ticking and levels are still accepted during a
    // pause.
    monitor_->sessionDidPause();
}

void RecordingHealthRuntime::sessionDidResume() {
    monitor_->sessionDidResume();
}

void RecordingHealthRuntime::sessionDidEnd() {
    std::shared_ptr<CallEndWatching> callEndWatcher;
    {
        std::lock_guard lock(mutex_);
        callEndWatcher = callEndWatcher_;
    }
    if (callEndWatcher) {
        callEndWatcher->stop();
    }
    scheduler_->stop();
    {
        std::lock_guard lock(mutex_);
        // A tick that takes the lock after this sees live_ as false and returns before reaching
        // the monitor.
        live_ = false;
        pending_.reset();
        sawAnyLevels_ = false;
    }
    monitor_->sessionDidEnd();
}

void RecordingHealthRuntime::submitLevels(float systemPeak, float micPeak, bool captureRunning) {
    std::lock_guard lock(mutex_);
    // A newer sample replaces an unread one: submitting 0.2 and then 0.05 between two ticks leaves
    // 0.05, not the higher peak.
    pending_ = LevelSample{systemPeak, micPeak};
    captureRunning_ = captureRunning;
    // Setting this together with captureRunning_ means a tick cannot use a capture flag left from
    // the previous session.
    sawAnyLevels_ = true;
}

void RecordingHealthRuntime::submitCallAudio(std::uint64_t frames) {
    monitor_->noteCallAudio(frames);
}

void RecordingHealthRuntime::attach(DeviceWatching& watcher) {
    monitor_->observeCaptureStatus(watcher);
}

void RecordingHealthRuntime::attach(CaptureStatusSource& mic,
                                    std::function<void(const CaptureStatus&)> onTransition) {
    // The callback holds the monitor weakly, so registering it does not extend the monitor's life.
    // If the monitor is gone, onTransition still gets the status.
    mic.observeStatus([weak = std::weak_ptr<HealthMonitor>(monitor_),
                       onTransition = std::move(onTransition)](const CaptureStatus& status) {
        if (auto monitor = weak.lock()) {
            monitor->noteMicStatus(status);
        }
        if (onTransition) {
            onTransition(status);
        }
    });
}

void RecordingHealthRuntime::setOnLevels(LevelsObserver observer) {
    std::lock_guard lock(mutex_);
    levelsObserver_ = std::move(observer);
}

void RecordingHealthRuntime::setCallEndWatcher(std::shared_ptr<CallEndWatching> watcher) {
    std::lock_guard lock(mutex_);
    callEndWatcher_ = std::move(watcher);
}

std::shared_ptr<CallEndWatching> RecordingHealthRuntime::callEndWatcher() const {
    std::lock_guard lock(mutex_);
    return callEndWatcher_;
}

void RecordingHealthRuntime::tickFromLatestSample() {
    LevelSample sample;
    bool captureRunning = false;
    bool fallback = false;
    std::shared_ptr<CallEndWatching> callEndWatcher;
    LevelsObserver observer;
    {
        std::lock_guard lock(mutex_);
        // Until the first sample of a session arrives there is nothing to judge, and passing zeros
        // would look like silence.
        if (!live_ || !sawAnyLevels_) {
            return;
        }
        // Once samples have begun, a tick with no new one reports zero levels, so a stalled source
        // reads as silence instead of repeating its last peak. For example, after 0.3 is taken by
        // one tick, the next sends 0 unless more levels came in, with the capture flag unchanged.
        sample = pending_.value_or(LevelSample{});
        pending_.reset();
        captureRunning = captureRunning_;
        fallback = farSideFallback_;
        callEndWatcher = callEndWatcher_;
        observer = levelsObserver_;
    }
    // The fallback given at session start stands when there is no watcher or when it answers
    // unknown; a definite answer overrides it either way.
    bool farSideExpected = fallback;
    if (callEndWatcher) {
        switch (callEndWatcher->farSide()) {
            case CallEndWatching::FarSide::expected:
                farSideExpected = true;
                break;
            case CallEndWatching::FarSide::notExpected:
                farSideExpected = false;
                break;
            case CallEndWatching::FarSide::unknown:
                break;
        }
    }
    monitor_->tick(sample.systemPeak, sample.micPeak, captureRunning, farSideExpected);
    if (observer) {
        // The snapshot takes the microphone peak first, the reverse of the order in the tick call
        // above; both are floats, so a swap would compile unnoticed.
        observer(ChannelLevelSnapshot{sample.micPeak, sample.systemPeak, captureRunning});
    }
}

}  // namespace ruzovired
