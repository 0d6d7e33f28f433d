#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "library/RecordingAudioPlayer.h"

namespace ruzovired {

// Makes a player of one channel's complete compressed audio; throws when the bytes do not decode.
class RecordingAudioPlayerFactory {
  public:
    virtual ~RecordingAudioPlayerFactory() = default;

    virtual std::shared_ptr<RecordingAudioPlayer> makePlayer(
        std::span<const std::uint8_t> compressedAudio) = 0;
};

}  // namespace ruzovired
