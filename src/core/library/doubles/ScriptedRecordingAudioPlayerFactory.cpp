/*
 * Makes scripted players for tests, handing out queued clock readings in order and recording each
 * player beside its audio.
 */
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"

#include <stdexcept>

namespace ruzovired {

std::shared_ptr<RecordingAudioPlayer> ScriptedRecordingAudioPlayerFactory::makePlayer(
    std::span<const std::uint8_t> compressedAudio) {
    // Thrown before a clock is taken or anything is recorded, so with 5 and 7 queued, the next
    // good audio still gets 5.
    if (undecodableFirstByte && !compressedAudio.empty() &&
        compressedAudio.front() == *undecodableFirstByte) {
        throw std::runtime_error("audio does not decode: scripted");
    }
    double clock = 0;
    if (!clocks.empty()) {
        clock = clocks.front();
        clocks.pop_front();
    }
    auto player = std::make_shared<ScriptedRecordingAudioPlayer>(clock);
    made.push_back(player);
    audio.emplace_back(compressedAudio.begin(), compressedAudio.end());
    return player;
}

}  // namespace ruzovired
