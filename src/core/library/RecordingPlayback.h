#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "library/RecordingAudioPlayerFactory.h"
#include "support/Uuid.h"

namespace ruzovired {

class RecordingStore;

// Plays one recording at a time: both channels decrypted through the store, a player each, started
// together on the output clock 80 ms after its latest reading. play and stop come from one thread
// (the library window's); isPlaying may be asked from any. A failed play leaves nothing playing
// and throws the store's or the player's error; a recording with no channel file throws the store's
// notFound "no playable channel for <UUID>".
class RecordingPlayback {
  public:
    RecordingPlayback(std::shared_ptr<RecordingStore> store,
                      std::shared_ptr<RecordingAudioPlayerFactory> factory);

    void play(const Uuid& itemId);
    void stop();
    bool isPlaying() const;
    bool isPlaying(const Uuid& itemId) const;

  private:
    std::shared_ptr<RecordingStore> store_;
    std::shared_ptr<RecordingAudioPlayerFactory> factory_;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<RecordingAudioPlayer>> players_;
    std::optional<Uuid> currentItemId_;
};

}  // namespace ruzovired
