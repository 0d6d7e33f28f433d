#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "health/HealthReason.h"
#include "support/Clocks.h"

namespace ruzovired {

// Turns the per-tick peaks of both channels into two alarms: call audio silent while the far side
// was expected to talk, and the microphone silent. An alarm stays raised until its channel is heard
// again, the far side stops being expected (call audio only) or the watchdog is reset.
class SilentChannelWatchdog {
  public:
    explicit SilentChannelWatchdog(std::shared_ptr<const HealthClock> clock);

    // One evaluation at the clock's current time; returns the active reasons.
    std::vector<HealthReason> observe(float systemPeak, float micPeak, bool meetingActive,
                                      bool captureRunning, bool farSideExpected);
    void reset();
    // Silence counts start again; the alarms and the far-side span stay.
    void restartSilenceTimers();

    // systemChannelSilent, then micChannelSilent, for the raised alarms.
    std::vector<HealthReason> activeReasons() const;
    bool systemAlarmRaised() const;
    bool micAlarmRaised() const;
    // The later of the two silence starts while both channels are silent.
    std::optional<double> bothSilentSince() const;
    std::optional<double> themSilentSince() const;

  private:
    std::vector<HealthReason> activeReasonsLocked() const;
    void observeSystemLocked(float peak, bool farSideExpected, double now);
    void observeMicLocked(float peak, double now);

    const std::shared_ptr<const HealthClock> clock_;
    mutable std::mutex mutex_;
    std::optional<double> systemSilentSince_;
    std::optional<double> micSilentSince_;
    std::optional<double> farSideExpectedSince_;
    bool systemAlarmRaised_ = false;
    bool micAlarmRaised_ = false;
};

}  // namespace ruzovired
