#pragma once

#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureStatus.h"
#include "capture/DeviceWatching.h"
#include "capture/OutputFormatSignature.h"
#include "capture/TapRebuildStep.h"
#include "capture/encoding/CaptureFormat.h"
#include "support/Clocks.h"
#include "support/SystemLog.h"

namespace ruzovired {

class DefaultOutputListening;
class DeviceEnumerating;
class HealthTickScheduler;
class OutputFormatListening;
class RuzoviredEventLog;
class SystemAudioTap;
class TapRebuilding;

// Rebuilds the call-audio capture when the default output or its format changes: waits until the
// changes have been quiet for half a second, runs the rebuild steps in order and reports the outcome
// as statuses. Format-driven rebuilds stop after three in a row on one device. Create it with
// std::make_shared: the listeners' and the ticker's callbacks hold it weakly.
class AudioDeviceWatcher final : public DeviceWatching,
                                 public std::enable_shared_from_this<AudioDeviceWatcher> {
  public:
    static constexpr double debounceSeconds = 0.5;
    static constexpr double tickSeconds = 0.25;
    static constexpr int maxConsecutiveFormatRebuilds = 3;

    struct Collaborators {
        std::shared_ptr<DeviceEnumerating> enumerator;
        std::shared_ptr<TapRebuilding> rebuilder;
        std::shared_ptr<DefaultOutputListening> hardware;
        std::shared_ptr<OutputFormatListening> formatListener;  // optional
        std::shared_ptr<CaptureClock> clock;
        // Null: a dispatch ticker on its own queue ("ai.brenvale.ruzovired.default-output-debounce").
        std::shared_ptr<HealthTickScheduler> ticker;
        std::shared_ptr<RuzoviredEventLog> eventLog;  // optional
    };

    explicit AudioDeviceWatcher(Collaborators collaborators);
    // The watcher of a tap on the sound server, with the system clock.
    static std::shared_ptr<AudioDeviceWatcher> makeSystem(
        const std::shared_ptr<SystemAudioTap>& tap, std::shared_ptr<RuzoviredEventLog> eventLog,
        std::optional<std::string> serverAddress = std::nullopt);
    AudioDeviceWatcher(const AudioDeviceWatcher&) = delete;
    AudioDeviceWatcher& operator=(const AudioDeviceWatcher&) = delete;

    void observeStatus(StatusObserver observer) override;
    void startListening() override;
    void stopListening() override;

    // The listeners' callbacks; may also be called directly.
    void noteDefaultOutputMayHaveChanged();
    void noteOutputFormatMayHaveChanged();

    std::optional<std::string> lastUID() const;
    int formatRebuildCapLogCount() const;
    CaptureStatus lastStatus() const;
    int rebuildCount() const;
    std::vector<TapRebuildStep> lastSteps() const;
    std::optional<CaptureFormat> lastTapFormat() const;

  private:
    using Statuses = std::vector<CaptureStatus>;

    bool adoptSignatureLocked(const OutputFormatSignature& signature, std::optional<double> tappedRate);
    bool startTickerLocked();
    void startTicker();
    void flushDebounce();
    void settleSignatureAfterAttempt();
    Statuses resolveFormatCheckLocked();
    Statuses flushRetapLocked();
    void publish(const Statuses& statuses);

    const Collaborators parts_;
    SystemLog log_{"device-watcher"};

    mutable std::mutex lock_;
    std::optional<std::string> lastUID_;
    double lastChangeAt_ = -std::numeric_limits<double>::infinity();
    std::optional<std::string> pendingUID_;
    bool formatCheckPending_ = false;
    std::optional<OutputFormatSignature> tappedSignature_;
    int consecutiveFormatRebuilds_ = 0;
    int formatRebuildCapLogCount_ = 0;
    bool formatRebuildCapLogged_ = false;
    bool listening_ = false;
    bool stopped_ = false;
    bool tickerRunning_ = false;
    StatusObserver statusObserver_;
    CaptureStatus lastStatus_ = CaptureStatus::idle();
    int rebuildCount_ = 0;
    int rebuildAttempts_ = 0;
    std::vector<TapRebuildStep> lastSteps_;
    std::optional<CaptureFormat> lastTapFormat_;
};

}  // namespace ruzovired
