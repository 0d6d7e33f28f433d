#pragma once

#include <optional>
#include <string>

#include "capture/TapDevice.h"
#include "capture/pulse/FragmentBatch.h"
#include "capture/pulse/PulseConnection.h"

struct pa_stream;

namespace ruzovired {

// The call-audio capture on the sound server: a record stream named "orvik-companion-system-tap"
// on the default sink's monitor, never moved by the server. The reader runs on this device's own
// thread, which the running stream wakes about once a buffer, and gets the audio in buffers of at
// least 100 ms; what is gathered or still queued goes to it, on the caller's thread, when flushed
// and before the stream stops or is destroyed.
class PulseTapDevice final : public TapDevice {
  public:
    explicit PulseTapDevice(std::optional<std::string> serverAddress = std::nullopt);
    ~PulseTapDevice() override;
    PulseTapDevice(const PulseTapDevice&) = delete;
    PulseTapDevice& operator=(const PulseTapDevice&) = delete;

    std::string defaultOutputName() override;
    Monitor resolveMonitor() override;
    // float32, 48,000 Hz, mono: the server resamples and downmixes whatever the output plays.
    PcmFormat tapFormat() override;
    void createStream(const Monitor& monitor, const PcmFormat& format) override;
    std::optional<double> deliveredSampleRate() override;
    void setReader(Reader reader) override;
    void clearReader() override;
    std::uint32_t startStream() override;
    void stopStream() override;
    void flush() override;
    void destroyStream() override;

  private:
    static void streamStateChanged(pa_stream* stream, void* userdata);
    static void streamReadable(pa_stream* stream, std::size_t bytes, void* userdata);
    FragmentBatch::Handler toReader();
    // What the stream delivered since the last pass, on the sound server's thread.
    void readPassLocked();
    void flushLocked();
    void dropStreamLocked();

    PulseConnection connection_;
    // Under the connection's loop lock.
    pa_stream* stream_ = nullptr;
    std::string monitorName_;
    PcmFormat format_;
    // What the stream delivered since the last buffer handed to the reader.
    std::optional<FragmentBatch> batch_;
    Reader reader_;
    PulseConnection::Reply* connecting_ = nullptr;
};

}  // namespace ruzovired
