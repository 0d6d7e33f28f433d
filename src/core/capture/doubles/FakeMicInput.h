#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "capture/MicInputEngine.h"
#include "capture/MicInputStep.h"

namespace ruzovired {

// Test double of the microphone input: a settable format, a record of every call, injectable
// failures and hooks, and push() to deliver a buffer to the installed tap.
class FakeMicInput final : public MicInputEngine {
  public:
    explicit FakeMicInput(PcmFormat format) : format_(format) {}

    PcmFormat currentInputFormat() override;
    void installTap(std::optional<PcmFormat> format, TapBlock block) override;
    void removeTap() override;
    void start() override;
    void stop() override;
    void setInputDevice(std::uint32_t id) override;
    // Hands the gathered buffers to the installed tap, if any, in order.
    void flush() override;

    void setFormat(PcmFormat format);
    // The error the following start() or setInputDevice() calls throw; null: they succeed.
    void failStartWith(std::exception_ptr error);
    void failSetInputDeviceWith(std::exception_ptr error);
    // Runs inside start() or setInputDevice(), before the failure is thrown.
    void onStart(std::function<void()> hook);
    void onSetInputDevice(std::function<void(std::uint32_t)> hook);

    // Delivers a buffer to the installed tap, if any; returns whether one was installed.
    bool push(PcmBuffer buffer);
    // Keeps a buffer as a stream keeps what it received short of a whole fragment: the tap gets it
    // at the next flush.
    void gather(PcmBuffer buffer);

    std::vector<MicInputStep> steps() const;
    std::vector<std::optional<PcmFormat>> tapFormats() const;
    std::vector<std::uint32_t> selectedDevices() const;
    bool isRunning() const;
    bool hasTap() const;
    // Two calls were inside the input at the same time.
    bool overlapped() const { return overlapped_.load(); }

  private:
    class CallScope;
    void record(MicInputStep step);

    mutable std::mutex mutex_;
    PcmFormat format_;
    std::vector<MicInputStep> steps_;
    std::vector<std::optional<PcmFormat>> tapFormats_;
    std::vector<std::uint32_t> selectedDevices_;
    std::exception_ptr startError_;
    std::exception_ptr selectError_;
    std::function<void()> startHook_;
    std::function<void(std::uint32_t)> selectHook_;
    TapBlock tap_;
    std::vector<PcmBuffer> gathered_;
    bool running_ = false;
    std::atomic<int> callsInFlight_{0};
    std::atomic<bool> overlapped_{false};
};

}  // namespace ruzovired
