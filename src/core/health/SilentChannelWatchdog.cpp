/*
 * Measures silence as the time between the clock's now and a stored start, one start per channel
 * plus one for the far side being expected. observe() first deals with an inactive meeting and
 * stopped capture, then updates the far-side span, and only then evaluates the channels. Alarms
 * are stored apart from the starts, so timers can restart without lowering an alarm. One mutex
 * guards all this state, and the methods ending in Locked expect the caller to hold it.
 */
#include "health/SilentChannelWatchdog.h"

#include <algorithm>
#include <utility>

#include "health/SilenceThresholds.h"

namespace ruzovired {
namespace {

// A peak that is not a number counts as sound.
bool isSilent(float peak) {
    return peak < SilenceThresholds::peak;
}

}  // namespace

SilentChannelWatchdog::SilentChannelWatchdog(std::shared_ptr<const HealthClock> clock)
    : clock_(std::move(clock)) {}

std::vector<HealthReason> SilentChannelWatchdog::observe(float systemPeak, float micPeak, bool meetingActive,
                                                         bool captureRunning, bool farSideExpected) {
    const double now = clock_->now();
    std::lock_guard lock(mutex_);
    // Outside a meeting everything is forgotten, so no silence or alarm carries over into the next
    // one.
    if (!meetingActive) {
        systemSilentSince_.reset();
        micSilentSince_.reset();
        farSideExpectedSince_.reset();
        systemAlarmRaised_ = false;
        micAlarmRaised_ = false;
        return {};
    }
    // Time without capture is not silence, so both counts start afresh when it resumes. Raised
    // alarms and the far-side span stay, and the peaks passed in are ignored.
    if (!captureRunning) {
        systemSilentSince_.reset();
        micSilentSince_.reset();
        return activeReasonsLocked();
    }
    // This has to run before observeSystemLocked, which dereferences the start whenever the far
    // side is expected. Later calls keep the first start, so the span covers unbroken expectation.
    if (!farSideExpected) {
        farSideExpectedSince_.reset();
    } else if (!farSideExpectedSince_) {
        farSideExpectedSince_ = now;
    }
    observeSystemLocked(systemPeak, farSideExpected, now);
    observeMicLocked(micPeak, now);
    return activeReasonsLocked();
}

void SilentChannelWatchdog::observeSystemLocked(float peak, bool farSideExpected, double now) {
    if (!isSilent(peak)) {
        systemSilentSince_.reset();
        systemAlarmRaised_ = false;
        return;
    }
    if (!systemSilentSince_) {
        systemSilentSince_ = now;
    }
    // Silence keeps being counted while nobody is expected to talk, but it cannot hold an alarm.
    // Both spans must reach 60 seconds: silent from 0 and expected from 30 raises the alarm at 90,
    // not at 60.
    if (!farSideExpected) {
        systemAlarmRaised_ = false;
    } else if (now - *systemSilentSince_ >= SilenceThresholds::systemSilentSeconds &&
               now - *farSideExpectedSince_ >= SilenceThresholds::systemSilentSeconds) {
        systemAlarmRaised_ = true;
    }
}

// The microphone needs no expectation: silence from 10 raises its alarm at the first evaluation at
// or after 130, and one audible peak drops both the start and the alarm.
void SilentChannelWatchdog::observeMicLocked(float peak, double now) {
    if (!isSilent(peak)) {
        micSilentSince_.reset();
        micAlarmRaised_ = false;
        return;
    }
    if (!micSilentSince_) {
        micSilentSince_ = now;
    }
    if (now - *micSilentSince_ >= SilenceThresholds::micSilentSeconds) {
        micAlarmRaised_ = true;
    }
}

void SilentChannelWatchdog::reset() {
    std::lock_guard lock(mutex_);
    systemSilentSince_.reset();
    micSilentSince_.reset();
    farSideExpectedSince_.reset();
    systemAlarmRaised_ = false;
    micAlarmRaised_ = false;
}

void SilentChannelWatchdog::restartSilenceTimers() {
    std::lock_guard lock(mutex_);
    systemSilentSince_.reset();
    micSilentSince_.reset();
}

std::vector<HealthReason> SilentChannelWatchdog::activeReasons() const {
    std::lock_guard lock(mutex_);
    return activeReasonsLocked();
}

// Takes no lock itself, because observe() calls it while holding the mutex, which is not
// recursive.
std::vector<HealthReason> SilentChannelWatchdog::activeReasonsLocked() const {
    std::vector<HealthReason> reasons;
    if (systemAlarmRaised_) {
        reasons.push_back(HealthReason::systemChannelSilent);
    }
    if (micAlarmRaised_) {
        reasons.push_back(HealthReason::micChannelSilent);
    }
    return reasons;
}

bool SilentChannelWatchdog::systemAlarmRaised() const {
    std::lock_guard lock(mutex_);
    return systemAlarmRaised_;
}

bool SilentChannelWatchdog::micAlarmRaised() const {
    std::lock_guard lock(mutex_);
    return micAlarmRaised_;
}

std::optional<double> SilentChannelWatchdog::bothSilentSince() const {
    std::lock_guard lock(mutex_);
    if (!systemSilentSince_ || !micSilentSince_) {
        return std::nullopt;
    }
    // Both channels are silent only from the later start on: 100 and 160 give 160.
    return std::max(*systemSilentSince_, *micSilentSince_);
}

std::optional<double> SilentChannelWatchdog::themSilentSince() const {
    std::lock_guard lock(mutex_);
    return systemSilentSince_;
}

}  // namespace ruzovired
