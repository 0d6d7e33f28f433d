#pragma once

#include <atomic>
#include <optional>

#include "library/RecordingAudioPlayer.h"

namespace ruzovired {

// A player whose clock reading is set by the test; it records when it was asked to start and
// plays until stopped or told it reached its end.
class ScriptedRecordingAudioPlayer final : public RecordingAudioPlayer {
  public:
    explicit ScriptedRecordingAudioPlayer(double clock = 0) : clock_(clock) {}

    double deviceCurrentTime() const override { return clock_; }
    bool isPlaying() const override { return playing_; }
    bool prepareToPlay() override {
        prepared_ = true;
        return true;
    }
    bool play(double atTime) override {
        startedAt_ = atTime;
        playing_ = true;
        return true;
    }
    void stop() override {
        playing_ = false;
        stopped_ = true;
    }

    void reachEnd() { playing_ = false; }
    std::optional<double> startedAt() const { return startedAt_; }
    bool wasPrepared() const { return prepared_; }
    bool wasStopped() const { return stopped_; }

  private:
    double clock_;
    std::atomic<bool> playing_{false};
    bool prepared_ = false;
    bool stopped_ = false;
    std::optional<double> startedAt_;
};

}  // namespace ruzovired
