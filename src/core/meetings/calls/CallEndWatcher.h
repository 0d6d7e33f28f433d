#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "meetings/calls/CallEndWatching.h"
#include "meetings/calls/HeldCall.h"
#include "meetings/calls/ReadOutage.h"
#include "support/Clocks.h"

namespace ruzovired {

class AudioProcessActivitySource;
class HealthTickScheduler;
class QueueTickScheduler;

// Watches, while a recording runs, which conferencing application or browser holds the microphone,
// and calls onCallEnded once per run when a call seen earlier has been released for a minute and the
// far side has been silent for a minute. A far side that fell silent once the call was released is
// not expected: that silence is the call's end, not a fault to report. A failed reading of the sound server
// never ends a call: the tick leaves everything but the far side's answer (unknown) alone, and the time
// without readings does not count towards the release. Ticks run on the ticker's queue; start(), stop() and
// the readings may come from any thread. One mutex guards the state; the source, the silence
// reading, the clock and onCallEnded are called without it. Create it with std::make_shared: the
// ticker holds it weakly.
class CallEndWatcher final : public CallEndWatching, public std::enable_shared_from_this<CallEndWatcher> {
  public:
    static constexpr double tickSeconds = 5;
    static constexpr double endAfterSeconds = 60;

    // For how long the call audio of the running recording has been silent; nothing when there is
    // no such reading (no recording, paused, or not silent).
    using SilenceReading = std::function<std::optional<double>()>;

    CallEndWatcher(std::shared_ptr<AudioProcessActivitySource> source,
                   std::shared_ptr<const CaptureClock> clock, std::shared_ptr<HealthTickScheduler> ticker,
                   std::optional<std::string> ownBundleID, SilenceReading themSilentSeconds);
    CallEndWatcher(const CallEndWatcher&) = delete;
    CallEndWatcher& operator=(const CallEndWatcher&) = delete;

    // The application's ticker: a serial queue of its own ("ai.brenvale.ruzovired.call-end").
    static std::shared_ptr<QueueTickScheduler> makeTicker();

    void setOnCallEnded(std::function<void()> onCallEnded);

    // Begins a fresh run (also while running); the first tick comes one interval later.
    void start() override;
    void stop() override;
    FarSide farSide() const override;
    // Whether a tick of the running run found a call held.
    bool hasSeenCall() const;
    // The last call found held in the running run.
    std::optional<HeldCall> lastHeldCall() const;

  private:
    struct Run {
        bool seenCall = false;
        std::optional<double> releasedSince;
        bool fired = false;
        std::optional<HeldCall> lastCall;
        std::optional<bool> lastPollReadable;
        bool lastPollHeld = false;
        std::optional<double> lastPollAt;
        // When a poll last found the call held, and whether the far side has been silent ever since
        // a later poll found it released.
        std::optional<double> lastHeldAt;
        bool quietSinceRelease = false;
        ReadOutage outage;
    };

    void tick();
    bool noteReadingLocked(const std::set<std::string>& ids, const std::set<std::string>& candidates,
                           std::optional<double> silence, double now);
    void noteQuietLocked(bool held, std::optional<double> silence, double now);
    bool endStepLocked(bool held, std::optional<double> silence, double now);
    std::set<std::string> withoutOwnProcesses(const std::set<std::string>& ids) const;

    const std::shared_ptr<AudioProcessActivitySource> source_;
    const std::shared_ptr<const CaptureClock> clock_;
    const std::shared_ptr<HealthTickScheduler> ticker_;
    const std::optional<std::string> ownBundleID_;
    const SilenceReading themSilentSeconds_;

    mutable std::mutex mutex_;
    std::function<void()> onCallEnded_;
    std::int64_t generation_ = 0;
    bool running_ = false;
    Run run_;
};

}  // namespace ruzovired
