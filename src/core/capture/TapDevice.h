#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "capture/encoding/PcmBuffer.h"

namespace ruzovired {

// What the call-audio capture is built on: the default output's monitor and one record stream on
// it. Failing calls throw CaptureCoreError::soundServer with the sound server's error.
class TapDevice {
  public:
    struct Monitor {
        std::string outputName;   // the default output (sink)
        std::string monitorName;  // the source that monitors it
        bool operator==(const Monitor&) const = default;
    };
    using Reader = std::function<void(PcmBuffer)>;

    virtual ~TapDevice() = default;

    // The default output's name ("read default output device").
    virtual std::string defaultOutputName() = 0;
    // Resolves the current default output and its monitor.
    virtual Monitor resolveMonitor() = 0;
    // The format the capture asks the server for.
    virtual PcmFormat tapFormat() = 0;
    // Creates the (unconnected) record stream on the monitor, asking for `format`.
    virtual void createStream(const Monitor& monitor, const PcmFormat& format) = 0;
    // The rate the created stream delivers; nothing when it cannot be read.
    virtual std::optional<double> deliveredSampleRate() = 0;
    // Installs the reader that receives every delivered buffer on the device's own thread.
    virtual void setReader(Reader reader) = 0;
    // No reader call starts after this returns.
    virtual void clearReader() = 0;
    // Connects the stream and waits until it delivers; returns the stream's index on the server.
    virtual std::uint32_t startStream() = 0;
    // Pauses delivery; never throws.
    virtual void stopStream() = 0;
    // Hands the reader, before it returns, what the stream received and has not passed on yet;
    // never throws.
    virtual void flush() = 0;
    // Releases the stream; never throws.
    virtual void destroyStream() = 0;
};

}  // namespace ruzovired
