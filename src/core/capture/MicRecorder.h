#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureSource.h"
#include "capture/CaptureStatusSource.h"
#include "capture/InputDevice.h"
#include "capture/encoding/CaptureFormat.h"
#include "capture/encoding/MicFormatConverting.h"
#include "support/Clocks.h"
#include "support/SystemLog.h"

namespace ruzovired {

class CaptureEngine;
class DefaultInputListening;
class HealthTickScheduler;
class InputDeviceEnumerating;
class MicConfigurationChangeListening;
class MicInputEngine;
class RuzoviredEventLog;

// The microphone channel ("me"). It records the preferred input when connected, else the default
// one; keeps the first format for the whole recording, converting later buffers back to it; fills
// every outage with zero chunks marked as fill so the channel keeps pace with the clock; and
// re-attaches half a second after the last configuration change. Create it with std::make_shared:
// its handlers hold it weakly.
class MicRecorder final : public CaptureSource,
                          public CaptureStatusSource,
                          public std::enable_shared_from_this<MicRecorder> {
  public:
    static constexpr double debounceSeconds = 0.5;
    static constexpr double tickSeconds = 0.25;

    using PreferredInputDeviceUID = std::function<std::optional<std::string>()>;

    struct Collaborators {
        std::shared_ptr<MicInputEngine> input;
        std::shared_ptr<MicConfigurationChangeListening> changes;
        std::shared_ptr<CaptureClock> clock;
        std::shared_ptr<HealthTickScheduler> ticker;
        MakeMicFormatConverter makeConverter;
        PreferredInputDeviceUID preferredInputDeviceUID;
        std::shared_ptr<InputDeviceEnumerating> inputDevices;
        std::shared_ptr<DefaultInputListening> defaultInput;
        std::shared_ptr<RuzoviredEventLog> eventLog;  // optional
    };

    MicRecorder(std::weak_ptr<CaptureEngine> engine, Collaborators collaborators);
    // The recorder on the sound server: a record stream, its change listeners, the system clock and
    // a ticker on its own queue ("ai.brenvale.ruzovired.mic-reattach").
    static std::shared_ptr<MicRecorder> makeSystem(std::weak_ptr<CaptureEngine> engine,
                                                   PreferredInputDeviceUID preferredInputDeviceUID,
                                                   std::shared_ptr<RuzoviredEventLog> eventLog,
                                                   std::optional<std::string> serverAddress = std::nullopt);
    ~MicRecorder() override;
    MicRecorder(const MicRecorder&) = delete;
    MicRecorder& operator=(const MicRecorder&) = delete;

    void attach(std::weak_ptr<CaptureEngine> engine);
    void observeStatus(StatusObserver observer) override;

    AudioChunk::Channel channel() const override { return AudioChunk::Channel::me; }
    // Throws CaptureCoreError::missing when the input offers no usable format, or the input's own
    // error when it cannot start.
    void start() override;
    void stop() override;
    void flush() override;

    std::uint64_t framesCaptured() const;
    std::uint64_t silenceFramesFilled() const;
    float peak() const;
    CaptureStatus lastStatus() const;
    int reattachCount() const;
    std::optional<InputDevice> openedInputDevice() const;
    // The channel's format, set once by a successful start.
    std::optional<CaptureFormat> captureFormat() const;

  private:
    using Statuses = std::vector<CaptureStatus>;

    bool selectPreferredInputLocked();
    bool selectFallback(const std::optional<InputDevice>& fallback, std::optional<InputDevice>& opened);
    void installTapLocked(std::optional<PcmFormat> format);
    void startHandlers();
    void handleBuffer(PcmBuffer buffer);
    // The converter's error when the buffer could not be converted back to the first format.
    std::optional<std::string> handleBufferLocked(PcmBuffer& buffer);
    void emitLocked(const PcmBuffer& buffer, PcmBuffer* movable);
    void fillGapLocked(double now);
    void markUnavailableFromTapLocked();
    void noteConfigurationChange();
    void tick();
    void reattach();
    Statuses reattachLocked();
    Statuses markUnavailable();
    void publish(const Statuses& statuses);

    const Collaborators parts_;
    SystemLog log_{"mic"};

    mutable std::mutex lock_;
    std::recursive_mutex engineLock_;
    // Under lock_.
    std::weak_ptr<CaptureEngine> parent_;
    bool started_ = false;
    std::uint64_t sampleTime_ = 0;
    std::optional<PcmFormat> originalFormat_;
    std::unique_ptr<MicFormatConverting> converter_;
    std::optional<PcmFormat> converterInput_;
    bool acceptingBuffers_ = false;
    bool outage_ = false;
    double filledUntil_ = 0;
    std::optional<double> reattachDueAt_;
    Statuses pendingStatuses_;
    StatusObserver statusObserver_;
    CaptureStatus lastStatus_ = CaptureStatus::idle();
    std::uint64_t framesCaptured_ = 0;
    std::uint64_t silenceFramesFilled_ = 0;
    float peak_ = 0;
    int reattachCount_ = 0;
    std::optional<InputDevice> openedInputDevice_;
    std::optional<CaptureFormat> captureFormat_;
    // Under engineLock_.
    std::optional<std::uint32_t> selectedInputID_;
};

}  // namespace ruzovired
