#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "capture/CaptureStatus.h"
#include "health/ChannelLevelSnapshot.h"
#include "support/Clocks.h"

namespace ruzovired {

class ASRReachabilityProbe;
class CallEndWatching;
class CaptureStatusSource;
class DeviceWatching;
class HealthMonitor;
class HealthTickScheduler;
class RecordingHealth;
class RetapHealthTracker;
class SilentChannelWatchdog;

// Owns the health objects of the application. During a recording it keeps the latest level sample
// from the recording session and, on every tick, hands it to the monitor and the level observer.
// Create it with std::make_shared: the tick holds it weakly.
class RecordingHealthRuntime : public std::enable_shared_from_this<RecordingHealthRuntime> {
  public:
    using LevelsObserver = std::function<void(const ChannelLevelSnapshot&)>;

    RecordingHealthRuntime(std::shared_ptr<ASRReachabilityProbe> asrProbe,
                           std::shared_ptr<const HealthClock> clock,
                           std::shared_ptr<HealthTickScheduler> scheduler, double tickInterval);
    RecordingHealthRuntime(const RecordingHealthRuntime&) = delete;
    RecordingHealthRuntime& operator=(const RecordingHealthRuntime&) = delete;

    void sessionDidStart(std::optional<double> callAudioFramesPerSecond, bool farSideFallback);
    void sessionDidPause();
    void sessionDidResume();
    void sessionDidEnd();

    void submitLevels(float systemPeak, float micPeak, bool captureRunning);
    void submitCallAudio(std::uint64_t frames);

    // The watcher's statuses reach the monitor.
    void attach(DeviceWatching& watcher);
    // The microphone's statuses are kept by the monitor, then handed to onTransition when given.
    void attach(CaptureStatusSource& mic, std::function<void(const CaptureStatus&)> onTransition);

    void setOnLevels(LevelsObserver observer);
    void setCallEndWatcher(std::shared_ptr<CallEndWatching> watcher);
    std::shared_ptr<CallEndWatching> callEndWatcher() const;

    const std::shared_ptr<RecordingHealth>& health() const { return health_; }
    const std::shared_ptr<HealthMonitor>& monitor() const { return monitor_; }
    double tickInterval() const { return tickInterval_; }

  private:
    struct LevelSample {
        float systemPeak = 0;
        float micPeak = 0;
    };

    void tickFromLatestSample();

    const std::shared_ptr<RecordingHealth> health_;
    const std::shared_ptr<SilentChannelWatchdog> watchdog_;
    const std::shared_ptr<RetapHealthTracker> retap_;
    const std::shared_ptr<HealthMonitor> monitor_;
    const std::shared_ptr<HealthTickScheduler> scheduler_;
    const double tickInterval_;

    mutable std::mutex mutex_;
    std::shared_ptr<CallEndWatching> callEndWatcher_;
    bool live_ = false;
    std::optional<LevelSample> pending_;
    bool captureRunning_ = false;
    bool farSideFallback_ = false;
    bool sawAnyLevels_ = false;
    LevelsObserver levelsObserver_;
};

}  // namespace ruzovired
