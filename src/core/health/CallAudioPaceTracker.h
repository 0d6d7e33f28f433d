#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "health/HealthReason.h"
#include "support/Clocks.h"

namespace ruzovired {

// Checks that call-audio frames keep arriving at the call-audio format's rate: two evaluations in a
// row more than 5 % off over the last five seconds raise callAudioOutOfStep; one good one lowers it.
class CallAudioPaceTracker {
  public:
    static constexpr double tolerance = 0.05;
    static constexpr double windowSeconds = 5;
    static constexpr double evaluateEverySeconds = 2.5;
    static constexpr int badEvaluationsToRaise = 2;

    explicit CallAudioPaceTracker(std::shared_ptr<const HealthClock> clock);

    // A rate of none or 0 and below disables the tracker.
    void reset(std::optional<double> framesPerSecond);
    void noteFrames(std::uint64_t count);
    // Starts the evaluation over; the rate and the frame count stay.
    void restartWindow();
    void tick();
    std::vector<HealthReason> activeReasons() const;
    bool isRaised() const;

  private:
    struct Mark {
        double at = 0;
        std::uint64_t frames = 0;
    };

    void compareLocked(const Mark& older, double now);

    const std::shared_ptr<const HealthClock> clock_;
    mutable std::mutex mutex_;
    std::optional<double> framesPerSecond_;
    std::uint64_t frames_ = 0;
    bool sawFrames_ = false;
    std::vector<Mark> marks_;
    int consecutiveBad_ = 0;
    bool raised_ = false;
};

}  // namespace ruzovired
