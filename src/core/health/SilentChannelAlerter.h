#pragma once

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "health/RecordingHealthState.h"
#include "health/SilentChannelAlert.h"

namespace ruzovired {

// Turns successive health states into one alert per channel and silence episode.
class SilentChannelAlerter {
  public:
    // The alerts for channels whose silence is new in this state (call audio before microphone).
    std::vector<SilentChannelAlert> observe(const RecordingHealthState& state);

  private:
    std::mutex mutex_;
    std::set<SilentChannelAlert::Channel> announced_;
    std::map<SilentChannelAlert::Channel, int> episodes_;
};

}  // namespace ruzovired
