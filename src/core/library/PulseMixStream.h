#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct pa_stream;

namespace ruzovired {

class PulseConnection;

// One playback stream on the sound server's default output that mixes the audio of several
// sources: mono float samples at 48 kHz, each starting at a time on the stream's own clock (the
// seconds of audio handed to the server since it opened). Open while an object holds it; gone from
// the server when it is destroyed. Sources are added, started and stopped from any thread; the
// mixing runs on the connection's loop thread under its lock. Opening throws CaptureCoreError.
class PulseMixStream {
  public:
    static constexpr int sampleRate = 48000;

    explicit PulseMixStream(std::shared_ptr<PulseConnection> connection);
    ~PulseMixStream();
    PulseMixStream(const PulseMixStream&) = delete;
    PulseMixStream& operator=(const PulseMixStream&) = delete;

    std::size_t addSource(std::vector<float> samples);
    double currentTime() const;
    void start(std::size_t source, double atTime);
    void stop(std::size_t source);
    bool isPlaying(std::size_t source) const;
    // The server's index of the stream, for tests that look for it.
    std::uint32_t serverIndex() const;

  private:
    struct Source {
        std::vector<float> samples;
        std::optional<std::int64_t> startFrame;
        std::size_t position = 0;
        bool stopped = false;
    };

    static void streamStateChanged(pa_stream* stream, void* userdata);
    static void writeRequested(pa_stream* stream, std::size_t bytes, void* userdata);
    void mixInto(std::vector<float>& block);

    std::shared_ptr<PulseConnection> connection_;
    pa_stream* stream_ = nullptr;
    void* ready_ = nullptr;
    // Under the loop lock.
    std::vector<Source> sources_;
    std::int64_t framesWritten_ = 0;
};

}  // namespace ruzovired
