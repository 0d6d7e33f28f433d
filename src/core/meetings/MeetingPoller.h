#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "consent/KillSwitchSignal.h"
#include "meetings/RuzoviredMeeting.h"
#include "meetings/detection/MeetingDetectionEvent.h"
#include "meetings/detection/MeetingDetectionWarning.h"
#include "meetings/detection/MeetingDetector.h"
#include "meetings/feed/MeetingCache.h"

namespace ruzovired {

class APIError;
class MonotonicClock;
class OrvikAPIClient;
class Sleeper;

// Keeps the computer's copy of the user's meetings: fetches the feed on the poll schedule, never
// sends two requests within 30 s, keeps the server's clock skew and the offline copy, runs start and
// end detection and ends each poll in one outcome. One mutex guards the state and is never held
// across the send; `onEvent` and `onOutcome` are called with it released, one at a time, in the
// order the events arose. `run` belongs on its own thread (`start`); `handleWake` and `pollOnce`
// block their caller. `stop` (and the destructor) return only when no poll can write the cache
// any more. Never throws from a poll: every failure is an outcome.
class MeetingPoller {
  public:
    using Instant = RuzoviredMeeting::Instant;
    using WallClock = std::function<Instant()>;
    // Returns a number in the closed range [lower, upper].
    using Jitter = std::function<double(double lower, double upper)>;
    using EventCallback = std::function<void(const MeetingDetectionEvent&)>;

    // The result of one poll.
    struct PollOutcome {
        // The feed was fetched.
        struct Polled {
            int meetingCount = 0;
            bool operator==(const Polled&) const = default;
        };
        struct Failed {
            std::string message;
            bool operator==(const Failed&) const = default;
        };
        // The fetch failed and the cached feed stood in.
        struct FailedFromCache {
            int meetingCount = 0;
            bool operator==(const FailedFromCache&) const = default;
        };
        struct SkippedFloor {
            bool operator==(const SkippedFloor&) const = default;
        };
        struct SkippedRepairRequired {
            bool operator==(const SkippedRepairRequired&) const = default;
        };
        struct MisconfiguredClient {
            bool operator==(const MisconfiguredClient&) const = default;
        };
        // The meetings request was refused with 403 and "recording_disabled".
        struct SkippedRecordingDisabled {
            bool operator==(const SkippedRecordingDisabled&) const = default;
        };

        using Case = std::variant<Polled, Failed, FailedFromCache, SkippedFloor, SkippedRepairRequired,
                                  MisconfiguredClient, SkippedRecordingDisabled>;

        Case value;

        // Only a fetched feed or a kill-switch refusal tells anything about the switch.
        KillSwitchSignal killSwitchSignal() const;
        // True when the credentials worked, false when they need repair, nothing otherwise.
        std::optional<bool> sessionIsLive() const;

        bool operator==(const PollOutcome&) const = default;
    };

    using OutcomeCallback = std::function<void(const PollOutcome&)>;

    // The rows together with the corrected time at which they are to be read.
    struct PollSnapshot {
        std::vector<RuzoviredMeeting> meetings;
        Instant now;
    };

    // A feed of this many rows or more may have been cut short.
    static constexpr std::size_t truncationLimit = 200;

    // Without a wall clock the system clock is read; without a sleeper the pauses are real; without
    // a jitter the back-off is drawn uniformly. Without a cache no offline copy is written or read.
    MeetingPoller(std::shared_ptr<OrvikAPIClient> client, std::optional<MeetingCache> cache,
                  std::shared_ptr<const MonotonicClock> monotonic, WallClock wallNow = {},
                  std::shared_ptr<Sleeper> sleeper = nullptr, Jitter jitter = {}, EventCallback onEvent = {},
                  OutcomeCallback onOutcome = {});
    ~MeetingPoller();
    MeetingPoller(const MeetingPoller&) = delete;
    MeetingPoller& operator=(const MeetingPoller&) = delete;

    // Server time minus wall-clock time at the last accepted feed.
    std::optional<double> clockSkewSeconds() const;
    std::vector<RuzoviredMeeting> meetings() const;
    // The newest 200 of each, oldest first.
    std::vector<MeetingDetectionEvent> events() const;
    std::vector<MeetingDetectionWarning> warnings() const;

    // The wall clock corrected by the skew.
    Instant correctedNow() const;
    // The pause `run` takes after a poll: the back-off after failures, else the cadence.
    double nextDelay() const;
    PollSnapshot pollSnapshot() const;

    // Runs `run` on a thread of the poller; a second call does nothing.
    void start();
    // Ends the loop (a pause ends, a send in flight is aborted), waits for it and for every poll in
    // flight. Polls asked for afterwards send nothing. A second call does nothing.
    void stop();
    // Lets go of the offline copy without waiting for anything: once it returns, no poll of this
    // poller reads, writes or deletes it, not even one whose answer is already on its way.
    void dropCache();

    // The poll loop: polls, reports the outcome, pauses, until the token is stopped.
    void run(std::stop_token stop);
    // One immediate guarded poll for a wake request; the outcome goes to the caller only.
    PollOutcome handleWake();
    // One guarded poll; a stop request aborts its send.
    PollOutcome pollOnce(std::stop_token stop = {});

  private:
    // Steps before the send, under the lock: the outcome when the poll ends there.
    std::optional<PollOutcome> admit(const std::stop_token& stop);
    PollOutcome accept(const std::string& body);
    PollOutcome settleAPIError(const APIError& error);
    PollOutcome recordFailure(const std::string& message);
    void runDetector(bool payloadComplete);
    void record(const MeetingDetectionWarning& warning);
    void deleteCache() const;
    Instant correctedNowLocked() const;
    void deliverPending();
    void endPoll();

    std::shared_ptr<OrvikAPIClient> client_;
    std::optional<MeetingCache> cache_;
    std::shared_ptr<const MonotonicClock> monotonic_;
    WallClock wallNow_;
    std::shared_ptr<Sleeper> sleeper_;
    Jitter jitter_;
    EventCallback onEvent_;
    OutcomeCallback onOutcome_;

    mutable std::mutex mutex_;
    std::condition_variable pollsEnded_;
    MeetingDetector detector_;
    std::optional<double> lastAttemptAt_;
    std::int64_t consecutiveFailures_ = 0;
    bool usedCacheFallback_ = false;
    bool hasPolledSuccessfully_ = false;
    bool lastPollWasTruncated_ = false;
    bool warnedMisconfiguredClient_ = false;
    std::optional<double> clockSkewSeconds_;
    std::vector<RuzoviredMeeting> meetings_;
    std::deque<MeetingDetectionEvent> events_;
    std::deque<MeetingDetectionWarning> warnings_;
    // Callbacks waiting to be called once the lock is released.
    std::deque<std::function<void()>> pending_;
    int pollsInFlight_ = 0;
    bool stopped_ = false;
    std::stop_source stopSource_;

    // Held while the pending callbacks are called, so that one delivery runs at a time.
    std::mutex deliveryMutex_;
    std::jthread loop_;
};

}  // namespace ruzovired
