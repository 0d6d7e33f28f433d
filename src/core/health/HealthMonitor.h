#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/CaptureStatus.h"
#include "health/BothSilentEscalation.h"
#include "health/BothSilentEscalator.h"
#include "health/HealthReason.h"
#include "support/Clocks.h"

namespace ruzovired {

class ASRReachabilityHold;
class CallAudioPaceTracker;
class CaptureStatusSource;
class RecordingHealth;
class RetapHealthTracker;
class SilentChannelWatchdog;

// Evaluates the running recording on every tick: silence, call-audio pace, rebuilding of the call
// audio and the runaway limit, with pauses taken out of the active time; merges reasons supplied
// from outside and drives the recording health state. Create it with std::make_shared: status
// observers hold it weakly.
class HealthMonitor : public std::enable_shared_from_this<HealthMonitor> {
  public:
    static constexpr double runawayThresholdSeconds = 28800;

    struct Parts {
        std::shared_ptr<RecordingHealth> health;
        std::shared_ptr<SilentChannelWatchdog> watchdog;
        std::shared_ptr<RetapHealthTracker> retap;
        // None: a new tracker on the same clock.
        std::shared_ptr<CallAudioPaceTracker> pace;
        // None: transcription reachability is never refreshed.
        std::shared_ptr<ASRReachabilityHold> asrHold;
        std::shared_ptr<const HealthClock> clock;
        double runawayThreshold = runawayThresholdSeconds;
    };

    explicit HealthMonitor(Parts parts);
    HealthMonitor(const HealthMonitor&) = delete;
    HealthMonitor& operator=(const HealthMonitor&) = delete;

    // The callbacks are called with no lock held, on the thread of the tick or of the session end.
    void setOnRunawayElapsed(std::function<void()> callback);
    void setOnBothSilentEscalation(std::function<void(const BothSilentEscalation&)> callback);
    void setOnSessionDidEnd(std::function<void()> callback);

    // The session generation while a session is live.
    std::optional<std::uint64_t> liveSession() const;

    void sessionDidStart(std::optional<double> callAudioFramesPerSecond);
    void sessionDidPause();
    void sessionDidResume();
    void sessionDidEnd();

    void tick(float systemPeak, float micPeak, bool captureRunning, bool farSideExpected);
    void noteCallAudio(std::uint64_t frames);
    // A status of the call-audio device watcher.
    void noteCaptureStatus(const CaptureStatus& status);
    // Makes the source's statuses reach noteCaptureStatus, holding this monitor weakly.
    void observeCaptureStatus(CaptureStatusSource& watcher);
    void noteMicStatus(const CaptureStatus& status);
    CaptureStatus micCaptureStatus() const;

    void setExternalReasons(std::vector<HealthReason> reasons);
    // The user chose to keep recording through the current both-silent episode.
    void acknowledgeBothSilence();

    // While live, not paused and both channels silent: seconds since both became silent.
    std::optional<double> bothSilentSeconds() const;
    // While live, not paused and the call audio silent: seconds since it became silent.
    std::optional<double> themSilentSeconds() const;

    // Probes transcription reachability (blocking for the probe) when a hold exists and a session
    // is live; the answer counts only for the session that asked.
    void refreshASRReachability();

    const std::shared_ptr<RecordingHealth>& health() const { return health_; }
    const std::shared_ptr<SilentChannelWatchdog>& watchdog() const { return watchdog_; }
    const std::shared_ptr<RetapHealthTracker>& retap() const { return retap_; }
    const std::shared_ptr<CallAudioPaceTracker>& pace() const { return pace_; }

  private:
    double activeTimeLocked(double now) const;
    std::vector<HealthReason> snapshot(std::vector<HealthReason> silence) const;
    std::optional<double> secondsSince(std::optional<double> since) const;

    const std::shared_ptr<RecordingHealth> health_;
    const std::shared_ptr<SilentChannelWatchdog> watchdog_;
    const std::shared_ptr<RetapHealthTracker> retap_;
    const std::shared_ptr<CallAudioPaceTracker> pace_;
    const std::shared_ptr<ASRReachabilityHold> asrHold_;
    const std::shared_ptr<const HealthClock> clock_;
    const double runawayThreshold_;
    BothSilentEscalator escalator_;

    mutable std::mutex mutex_;
    std::optional<double> startedAt_;
    std::optional<double> pausedAt_;
    double pausedTotal_ = 0;
    std::vector<HealthReason> asrReasons_;
    std::vector<HealthReason> externalReasons_;
    bool runawayFired_ = false;
    std::uint64_t sessionGeneration_ = 0;
    std::function<void()> runawayObserver_;
    std::function<void(const BothSilentEscalation&)> bothSilentObserver_;
    std::function<void()> sessionEndObserver_;
    CaptureStatus micStatus_ = CaptureStatus::idle();
};

}  // namespace ruzovired
