#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "capture/MicInputEngine.h"
#include "capture/pulse/FragmentBatch.h"
#include "capture/pulse/PulseConnection.h"

struct pa_stream;

namespace ruzovired {

// The microphone as a record stream on one explicit source that is never a monitor: the chosen
// source, or with nothing chosen the server's default unless that is a monitor. The stream does
// not follow the server's routing: when its source goes away the stream ends and the recorder
// re-attaches. The tap gets the audio in buffers of at least 100 ms, on the sound server's thread,
// which the running stream wakes about once a buffer however small the source's blocks; what is
// gathered or still queued goes to the tap when flushed or stopped (on the caller's thread), and
// before a change is reported.
class PulseMicInput final : public MicInputEngine {
  public:
    // What the stream asks for; the server resamples and downmixes whatever the source delivers.
    static PcmFormat streamFormat();

    explicit PulseMicInput(std::optional<std::string> serverAddress = std::nullopt);
    ~PulseMicInput() override;
    PulseMicInput(const PulseMicInput&) = delete;
    PulseMicInput& operator=(const PulseMicInput&) = delete;

    PcmFormat currentInputFormat() override;
    void installTap(std::optional<PcmFormat> format, TapBlock block) override;
    void removeTap() override;
    // Throws CaptureCoreError::soundServer("pa_stream_connect_record", error) when no usable source
    // exists or the stream does not become ready in time.
    void start() override;
    void stop() override;
    void flush() override;
    // Throws CaptureCoreError::soundServer("select input device <id>", error) for a source that does
    // not exist (PA_ERR_NOENTITY) or is a monitor (PA_ERR_NOTSUPPORTED).
    void setInputDevice(std::uint32_t id) override;

    // Called on the sound server's thread when the running stream moved, was suspended, failed or
    // was killed; empty removes it, and no call starts after that returns.
    void setConfigurationChangeHandler(std::function<void()> handler);

  private:
    static void streamStateChanged(pa_stream* stream, void* userdata);
    static void streamReadable(pa_stream* stream, std::size_t bytes, void* userdata);
    static void streamMoved(pa_stream* stream, void* userdata);
    static void streamSuspended(pa_stream* stream, void* userdata);
    std::optional<std::string> usableSourceName();
    void openStream(const std::string& source, PulseConnection::Reply& ready);
    void reportChangeLocked();
    FragmentBatch::Handler toTap();
    // What the stream delivered since the last pass, on the sound server's thread.
    void readPassLocked();
    void flushLocked();
    void dropStreamLocked();

    PulseConnection connection_;
    // Everything below is used under the connection's loop lock.
    std::optional<std::uint32_t> selectedIndex_;
    std::optional<PcmFormat> requestedFormat_;
    TapBlock tap_;
    pa_stream* stream_ = nullptr;
    PcmFormat deliveredFormat_;
    // What the stream delivered since the last buffer handed to the tap.
    std::optional<FragmentBatch> batch_;
    PulseConnection::Reply* connecting_ = nullptr;
    std::function<void()> changeHandler_;
};

}  // namespace ruzovired
