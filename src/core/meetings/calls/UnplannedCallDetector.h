#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/LogEvent.h"
#include "meetings/calls/CallSource.h"
#include "meetings/calls/ReadOutage.h"
#include "meetings/calls/UnplannedCallEvent.h"
#include "support/Clocks.h"
#include "support/Uuid.h"

namespace ruzovired {

class AudioProcessActivitySource;
class HealthTickScheduler;
class QueueTickScheduler;
class RuzoviredEventLog;

// Offers to record calls no meeting announced: when one conferencing application or browser has
// held audio input for 20 s it tells the application (onEvent), and when that source has let go for
// 60 s (120 s for a browser call the user declined) it tells it the call ended. It offers nothing
// while detection is off or a recording runs, and never a source that was already holding input
// when either ended (the latch). A failed reading of the sound server changes nothing and does not
// count as time without the call. Ticks run on the ticker's queue; start(), stop(), declined() and
// the event log may be used from any thread. One mutex guards the state; the source, the clock, the
// four hooks and the event log are called without it. Create it with std::make_shared: the ticker
// holds it weakly.
class UnplannedCallDetector final : public std::enable_shared_from_this<UnplannedCallDetector> {
  public:
    static constexpr double tickSeconds = 5;
    static constexpr double detectAfterSeconds = 20;
    static constexpr double endAfterSeconds = 60;
    static constexpr double browserDeclinedEndAfterSeconds = 120;

    // What the application answers, from any thread; all four are required.
    struct Hooks {
        std::function<bool()> isEnabled;    // the unplanned-calls preference is on and the device paired
        std::function<bool()> isRecording;  // a recording session runs
        std::function<std::optional<std::string>()> promotedMeeting;  // external id of the promoted meeting
        std::function<void(const UnplannedCallEvent&)> onEvent;       // called on the ticker's queue
    };

    UnplannedCallDetector(std::shared_ptr<AudioProcessActivitySource> source,
                          std::shared_ptr<const CaptureClock> clock,
                          std::shared_ptr<HealthTickScheduler> ticker, Hooks hooks);
    UnplannedCallDetector(const UnplannedCallDetector&) = delete;
    UnplannedCallDetector& operator=(const UnplannedCallDetector&) = delete;

    // The application's ticker: a serial queue of its own ("ai.brenvale.ruzovired.unplanned-call").
    static std::shared_ptr<QueueTickScheduler> makeTicker();

    // Where the lines go; none drops them.
    void setEventLog(std::shared_ptr<RuzoviredEventLog> eventLog);
    std::shared_ptr<RuzoviredEventLog> eventLog() const;

    // Starts from a clean state (also while running); the first tick comes one interval later.
    void start();
    // Forgets everything without an event or a line, even for an offered call.
    void stop();
    // The user turned the offer of this call down; any other id changes nothing.
    void declined(const Uuid& callId);

  private:
    struct Candidate {
        CallSource source;
        double since;
    };
    struct ActiveCall {
        CallSource source;
        Uuid callId;
        std::optional<double> absentSince;
        bool declined = false;
    };
    struct State {
        std::optional<Candidate> candidate;
        std::optional<ActiveCall> active;
        bool latchPending = false;
        std::set<CallSource> suppressed;
        std::optional<LogEvent::CallHoldReason> lastHold;
        std::set<std::string> joinedMeetingIds;
        ReadOutage outage;
    };
    using Lines = std::vector<LogEvent>;

    void tick();
    std::optional<UnplannedCallEvent> holdBackLocked(bool enabled, Lines& lines);
    std::optional<UnplannedCallEvent> stepLocked(const std::set<std::string>& ids,
                                                 std::optional<std::string> promoted, double now,
                                                 Lines& lines);
    std::optional<UnplannedCallEvent> followOfferLocked(const std::set<std::string>& ids, double now,
                                                        double unread, Lines& lines);
    std::optional<UnplannedCallEvent> lookForCallLocked(const std::set<std::string>& ids,
                                                        const std::set<CallSource>& holding,
                                                        std::optional<std::string> promoted, double now,
                                                        Lines& lines);
    UnplannedCallEvent offerLocked(CallSource source, const std::optional<std::string>& promoted,
                                   Lines& lines);
    void noteHoldLocked(std::optional<LogEvent::CallHoldReason> reason, Lines& lines);
    void writeAndDeliver(std::int64_t generation, const std::shared_ptr<RuzoviredEventLog>& log,
                         const Lines& lines, const std::optional<UnplannedCallEvent>& event);

    const std::shared_ptr<AudioProcessActivitySource> source_;
    const std::shared_ptr<const CaptureClock> clock_;
    const std::shared_ptr<HealthTickScheduler> ticker_;
    const Hooks hooks_;

    mutable std::mutex mutex_;
    std::shared_ptr<RuzoviredEventLog> eventLog_;
    bool running_ = false;
    std::int64_t generation_ = 0;
    State state_;
};

}  // namespace ruzovired
