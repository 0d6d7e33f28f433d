#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/CaptureSource.h"
#include "capture/CaptureStatus.h"
#include "capture/DeviceEnumerating.h"
#include "capture/TapDevice.h"
#include "capture/TapRebuilding.h"
#include "capture/encoding/CaptureFormat.h"
#include "capture/encoding/MicFormatConverting.h"
#include "support/Clocks.h"
#include "support/SystemLog.h"

namespace ruzovired {

class CaptureEngine;
class StartedTapLatch;
class TapFormatBridge;

// The call channel ("them"): everything the default output plays, recorded from its monitor. The
// device watcher rebuilds it step by step when the output changes; whatever a rebuilt capture
// delivers is converted back to the format latched at start, and the silence of a rebuild becomes
// zero chunks so the channel's timeline stays continuous.
class SystemAudioTap final : public CaptureSource, public TapRebuilding, public DeviceEnumerating {
  public:
    SystemAudioTap(std::weak_ptr<CaptureEngine> engine, std::shared_ptr<CaptureClock> clock,
                   std::unique_ptr<TapDevice> device, MakeMicFormatConverter makeConverter,
                   StartedTapLatch& latch);
    // The tap on the sound server, with the system clock and the resampling converter.
    static std::shared_ptr<SystemAudioTap> makeSystem(
        std::weak_ptr<CaptureEngine> engine = {}, std::optional<std::string> serverAddress = std::nullopt);
    // Tears down whatever the tap still holds.
    ~SystemAudioTap() override;
    SystemAudioTap(const SystemAudioTap&) = delete;
    SystemAudioTap& operator=(const SystemAudioTap&) = delete;

    void attach(std::weak_ptr<CaptureEngine> engine);

    AudioChunk::Channel channel() const override { return AudioChunk::Channel::them; }
    void start() override;
    void stop() override;
    void flush() override;

    void perform(TapRebuildStep step) override;
    std::optional<CaptureFormat> currentTapFormat() const override;
    std::string defaultOutputDeviceUID() override;

    // The index of the record stream on the server; nothing while none is connected.
    std::optional<std::uint32_t> aggregateDeviceID() const;
    std::optional<CaptureFormat> tapFormat() const;
    CaptureStatus status() const;
    std::uint64_t framesCaptured() const { return framesCaptured_.load(); }
    float peak() const { return peak_.load(); }
    // A monitor cannot leave this process out: always false.
    bool ownProcessExcluded() const { return false; }
    // Delivered buffers that could not be converted; their time is carried as lost bytes.
    std::uint64_t failedBridgeBuffers() const { return failedBridgeBuffers_.load(); }

  private:
    void requireSession() const;
    void createTap();
    PcmFormat readTapFormat();
    void createAggregate(const PcmFormat& tapFormat);
    PcmFormat readDeliveredFormat(const PcmFormat& tapFormat);
    void installBridge(const PcmFormat& delivered);
    void createIOProc();
    void startDevice();
    void tearDown();
    void setStatus(const CaptureStatus& status);
    template <class Call>
    auto deviceCall(bool tearDownOnFailure, Call&& call) -> decltype(call());
    void deliver(PcmBuffer buffer);
    void noteFailedBridge(const PcmBuffer& buffer);
    void noteFirstBufferLocked(const PcmBuffer& buffer);
    void emitZeros(double seconds, const CaptureFormat& format);
    void emitChunk(std::vector<std::uint8_t> data);

    const std::shared_ptr<CaptureClock> clock_;
    const std::unique_ptr<TapDevice> device_;
    const MakeMicFormatConverter makeConverter_;
    StartedTapLatch& latch_;
    SystemLog log_{"system-tap"};
    std::atomic<bool> sessionActive_{false};

    // Serialises start, stop and the rebuild steps, which may come from different threads.
    std::mutex stepLock_;
    std::optional<TapDevice::Monitor> tapMonitor_;
    bool streamCreated_ = false;
    bool readerInstalled_ = false;
    std::optional<PcmFormat> pendingFormat_;
    std::optional<PcmFormat> originalFormat_;

    mutable std::mutex formatLock_;
    std::weak_ptr<CaptureEngine> engine_;
    std::optional<CaptureFormat> currentTapFormat_;
    std::optional<CaptureFormat> tapFormat_;
    std::optional<std::uint32_t> aggregateID_;
    std::shared_ptr<TapFormatBridge> bridge_;
    std::optional<double> gapStartedAt_;
    double pendingGapSeconds_ = 0;
    // When the stream last became ready, until its first buffer arrives.
    std::optional<double> awaitingFirstBufferSince_;
    CaptureStatus status_ = CaptureStatus::idle();

    // Touched by the delivering thread only; read from anywhere.
    std::atomic<std::uint64_t> sampleTime_{0};
    std::atomic<std::uint64_t> framesCaptured_{0};
    std::atomic<float> peak_{0};
    std::atomic<std::uint64_t> failedBridgeBuffers_{0};
    std::uint64_t pendingLostBytes_ = 0;
};

}  // namespace ruzovired
