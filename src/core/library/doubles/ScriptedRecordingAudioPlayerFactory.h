#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "library/RecordingAudioPlayerFactory.h"
#include "library/doubles/ScriptedRecordingAudioPlayer.h"

namespace ruzovired {

// Makes scripted players with the clock readings queued by the test (0 when none is queued),
// keeps every player and the bytes it was made from, and throws for audio the test marks bad.
class ScriptedRecordingAudioPlayerFactory final : public RecordingAudioPlayerFactory {
  public:
    std::shared_ptr<RecordingAudioPlayer> makePlayer(std::span<const std::uint8_t> compressedAudio) override;

    std::deque<double> clocks;
    // Audio that starts with this byte does not decode.
    std::optional<std::uint8_t> undecodableFirstByte;
    std::vector<std::shared_ptr<ScriptedRecordingAudioPlayer>> made;
    std::vector<std::vector<std::uint8_t>> audio;
};

}  // namespace ruzovired
