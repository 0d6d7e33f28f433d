#pragma once

#include <memory>
#include <mutex>

#include "library/RecordingAudioPlayerFactory.h"

namespace ruzovired {

class PulseConnection;
class PulseMixStream;

// Players on the sound server: each decodes its channel in full, and the players made while one
// stream is held share that stream, which mixes them on one clock; the stream closes when the last
// of its players goes. Any thread. makePlayer throws std::runtime_error for audio that does not
// decode and CaptureCoreError when the server cannot be reached.
class PulseRecordingPlayerFactory final : public RecordingAudioPlayerFactory {
  public:
    explicit PulseRecordingPlayerFactory(std::shared_ptr<PulseConnection> connection);
    // Its own connection to the default server.
    static std::shared_ptr<PulseRecordingPlayerFactory> live();

    std::shared_ptr<RecordingAudioPlayer> makePlayer(std::span<const std::uint8_t> compressedAudio) override;
    // The stream the players now share, if any.
    std::shared_ptr<PulseMixStream> currentStream();

  private:
    std::shared_ptr<PulseConnection> connection_;
    std::mutex lock_;
    std::weak_ptr<PulseMixStream> stream_;
};

}  // namespace ruzovired
