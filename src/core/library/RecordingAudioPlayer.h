#pragma once

namespace ruzovired {

// One channel of a recording, ready to play on the output device. Players are shared by identity;
// the state may be asked from any thread while the sound system plays.
class RecordingAudioPlayer {
  public:
    virtual ~RecordingAudioPlayer() = default;

    // The output clock in seconds: the time base of play(atTime).
    virtual double deviceCurrentTime() const = 0;
    // Playing now; false again once the audio has run out.
    virtual bool isPlaying() const = 0;
    virtual bool prepareToPlay() = 0;
    // Starts the audio when the output clock reaches the time.
    virtual bool play(double atTime) = 0;
    virtual void stop() = 0;
};

}  // namespace ruzovired
