#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "health/BothSilentEscalation.h"

namespace ruzovired {

// While both channels stay silent: a first notice after five minutes, then one every fifteen,
// until the silence ends or the user chooses to keep recording.
class BothSilentEscalator {
  public:
    std::optional<BothSilentEscalation> observe(double now, std::optional<double> bothSilentSince,
                                                std::uint64_t session);
    // Inside an episode, silences it until it ends; outside one, nothing.
    void acknowledge();
    // Ends the current episode; the episode count keeps going.
    void reset();

  private:
    void endEpisodeLocked();

    std::mutex mutex_;
    std::optional<double> lastFiredElapsed_;
    bool acknowledged_ = false;
    std::optional<int> currentEpisode_;
    int episodes_ = 0;
};

}  // namespace ruzovired
