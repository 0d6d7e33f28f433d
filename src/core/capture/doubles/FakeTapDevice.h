#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/TapDevice.h"

namespace ruzovired {

// Test double of the call-audio device: settable names and formats, injectable failures, a record
// of every call, and deliver() to hand a buffer to the installed reader.
class FakeTapDevice final : public TapDevice {
  public:
    enum class Call {
        defaultOutputName,
        resolveMonitor,
        tapFormat,
        createStream,
        deliveredSampleRate,
        setReader,
        clearReader,
        startStream,
        stopStream,
        destroyStream,
        flush,
    };

    explicit FakeTapDevice(PcmFormat format, std::string outputName = "speakers");

    std::string defaultOutputName() override;
    Monitor resolveMonitor() override;
    PcmFormat tapFormat() override;
    void createStream(const Monitor& monitor, const PcmFormat& format) override;
    std::optional<double> deliveredSampleRate() override;
    void setReader(Reader reader) override;
    void clearReader() override;
    std::uint32_t startStream() override;
    void stopStream() override;
    void destroyStream() override;
    // Hands the gathered buffers to the installed reader, if any, in order.
    void flush() override;

    void setDefaultOutput(std::string name);
    void setTapFormat(PcmFormat format);
    // Nothing: the rate cannot be read. Unset: the requested format's rate.
    void setDeliveredSampleRate(std::optional<double> rate);
    // That call throws CaptureCoreError::soundServer("<call>", status) until cleared (nothing).
    void failCall(Call call, std::optional<std::int32_t> status);
    // Hands the buffer to the installed reader; false when none is installed.
    bool deliver(PcmBuffer buffer);
    // Keeps a buffer as a stream keeps what it received short of a whole fragment: the reader gets it
    // at the next flush.
    void gather(PcmBuffer buffer);

    std::vector<Call> calls() const;
    bool hasStream() const;
    bool isDelivering() const;
    std::optional<Monitor> streamMonitor() const;

  private:
    void enter(Call call);

    mutable std::mutex mutex_;
    std::string outputName_;
    PcmFormat tapFormat_;
    std::optional<std::optional<double>> deliveredRate_;
    std::map<Call, std::int32_t> failures_;
    std::vector<Call> calls_;
    std::optional<Monitor> streamMonitor_;
    std::optional<PcmFormat> streamFormat_;
    Reader reader_;
    std::vector<PcmBuffer> gathered_;
    bool delivering_ = false;
    std::uint32_t nextIndex_ = 0;
};

}  // namespace ruzovired
