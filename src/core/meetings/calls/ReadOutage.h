#pragma once

#include <optional>

namespace ruzovired {

// The stretches in which a worker could not read the sound server. A clock that measures how long
// something has lasted moves forward, at the first good reading after failed ones, by the time since
// the last good reading, so a stretch without readings never counts. A plain value: its owner guards it.
class ReadOutage {
  public:
    void noteFailure() { failedSinceGoodRead_ = true; }

    // Notes a good reading at `now`; returns how far running clocks must move forward.
    double noteGoodRead(double now) {
        const double skipped = failedSinceGoodRead_ && lastGoodRead_ ? now - *lastGoodRead_ : 0;
        lastGoodRead_ = now;
        failedSinceGoodRead_ = false;
        return skipped;
    }

  private:
    std::optional<double> lastGoodRead_;
    bool failedSinceGoodRead_ = false;
};

}  // namespace ruzovired
