#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "health/HealthReason.h"
#include "support/Clocks.h"

namespace ruzovired {

// Follows the rebuilding of the call-audio capture: retappingOutputDevice from a reported rebuild
// until ten seconds later or until call audio is heard, and a sticky systemChannelUnavailable once
// a rebuild failed, until one succeeds.
class RetapHealthTracker {
  public:
    static constexpr double retapClearSeconds = 10;

    explicit RetapHealthTracker(std::shared_ptr<const HealthClock> clock);

    void reset();
    void noteRetappingStarted();
    void noteRetapSucceeded();
    void noteRetapFailed();
    void noteSystemBuffer(float peak);
    void tick();
    // retappingOutputDevice, then systemChannelUnavailable.
    std::vector<HealthReason> activeReasons() const;

  private:
    const std::shared_ptr<const HealthClock> clock_;
    mutable std::mutex mutex_;
    std::optional<double> retapSince_;
    bool unavailableSticky_ = false;
};

}  // namespace ruzovired
