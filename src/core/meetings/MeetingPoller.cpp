/*
 * Fetches the meetings feed in guarded polls and turns each answer into stored rows, detected
 * events and one outcome. A poll is admitted under the state lock, sends with the lock released,
 * then takes it again to accept the body or settle the failure. Both paths may run the detector,
 * which queues callbacks; these are called after the lock is released. The loop thread and wake
 * requests share this path, its request floor and its failure count. Stopping first bars new
 * polls, then aborts and waits for those under way.
 */
#include "meetings/MeetingPoller.h"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/DeploymentProtection.h"
#include "auth/OrvikAPIClient.h"
#include "meetings/feed/MeetingsResponse.h"
#include "meetings/polling/PollSchedule.h"
#include "support/CancellationError.h"
#include "support/MonotonicClock.h"
#include "support/StrictJson.h"
#include "support/SystemLog.h"
#include "support/SystemSleeper.h"
#include "support/UniformJitter.h"

namespace ruzovired {

namespace {

const SystemLog& pollerLog() {
    static const SystemLog log("meetings");
    return log;
}

constexpr const char* kMeetingsLogPrefix = "[ruzovired.meetings] ";
constexpr const char* kPollerStoppedMessage = "the poller is stopped";

std::string pollWarningDescription(const MeetingDetectionWarning& warning) {
    if (const auto* truncated = std::get_if<MeetingDetectionWarning::TruncatedResponse>(&warning.value)) {
        return "truncatedResponse(count: " + std::to_string(truncated->count) + ")";
    }
    // `get` throws if the warning holds neither kind, so a new kind needs its own branch above.
    return "missingStartsAt(externalId: " +
           std::get<MeetingDetectionWarning::MissingStartsAt>(warning.value).externalId + ")";
}

// Keeps the newest entries, up to the poller's bound.
template <typename T>
void trimToNewest(std::deque<T>& entries) {
    // One detector run can add several events before the trim, hence a loop and not a single pop.
    while (entries.size() > MeetingPoller::truncationLimit) {
        entries.pop_front();
    }
}

}  // namespace

KillSwitchSignal MeetingPoller::PollOutcome::killSwitchSignal() const {
    if (std::holds_alternative<Polled>(value)) {
        return KillSwitchSignal::enabled;
    }
    if (std::holds_alternative<SkippedRecordingDisabled>(value)) {
        return KillSwitchSignal::disabled;
    }
    // Rows from the offline copy land here too: they show what the server said earlier, not what
    // it says now.
    return KillSwitchSignal::silent;
}

std::optional<bool> MeetingPoller::PollOutcome::sessionIsLive() const {
    if (std::holds_alternative<Polled>(value)) {
        return true;
    }
    if (std::holds_alternative<SkippedRepairRequired>(value)) {
        return false;
    }
    // A recording-disabled refusal also gives nothing here, though it does give a kill-switch
    // signal.
    return std::nullopt;
}

// The client and the monotonic clock get no substitute and are used unchecked in `admit`, so both
// must be non-null. The optional collaborators are tested before they are moved from.
MeetingPoller::MeetingPoller(std::shared_ptr<OrvikAPIClient> client, std::optional<MeetingCache> cache,
                             std::shared_ptr<const MonotonicClock> monotonic, WallClock wallNow,
                             std::shared_ptr<Sleeper> sleeper, Jitter jitter, EventCallback onEvent,
                             OutcomeCallback onOutcome)
    : client_(std::move(client)),
      cache_(std::move(cache)),
      monotonic_(std::move(monotonic)),
      wallNow_(wallNow ? std::move(wallNow) : WallClock([] { return std::chrono::system_clock::now(); })),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<SystemSleeper>()),
      jitter_(jitter ? std::move(jitter) : Jitter(uniformJitter)),
      onEvent_(std::move(onEvent)),
      onOutcome_(std::move(onOutcome)) {}

MeetingPoller::~MeetingPoller() {
    // The loop thread uses this object's members, so it has to be joined before any of them is
    // destroyed.
    stop();
}

std::optional<double> MeetingPoller::clockSkewSeconds() const {
    std::lock_guard lock(mutex_);
    return clockSkewSeconds_;
}

std::vector<RuzoviredMeeting> MeetingPoller::meetings() const {
    std::lock_guard lock(mutex_);
    return meetings_;
}

std::vector<MeetingDetectionEvent> MeetingPoller::events() const {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

std::vector<MeetingDetectionWarning> MeetingPoller::warnings() const {
    std::lock_guard lock(mutex_);
    return {warnings_.begin(), warnings_.end()};
}

MeetingPoller::Instant MeetingPoller::correctedNow() const {
    std::lock_guard lock(mutex_);
    return correctedNowLocked();
}

// The caller must hold `mutex_`, which cannot be locked twice by one thread. The wall clock is
// read under that lock, so it must not call back into the poller. With a skew of -2.5 the local
// clock runs 2.5 s ahead and the result is 2.5 s earlier than it shows.
MeetingPoller::Instant MeetingPoller::correctedNowLocked() const {
    const auto now = wallNow_();
    if (!clockSkewSeconds_) {
        return now;
    }
    return now +
           std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(*clockSkewSeconds_));
}

double MeetingPoller::nextDelay() const {
    std::lock_guard lock(mutex_);
    // Failures take precedence over the cadence, and the first success sets the count back to 0.
    // The jitter is called under the lock, so it must not call the poller either.
    if (consecutiveFailures_ >= 1) {
        const auto range = PollSchedule::backoffRange(consecutiveFailures_);
        return jitter_(range.lower, range.upper);
    }
    return PollSchedule::cadenceInterval(meetings_, correctedNowLocked());
}

MeetingPoller::PollSnapshot MeetingPoller::pollSnapshot() const {
    std::lock_guard lock(mutex_);
    // Rows and time are taken under one lock, so a poll ending in between cannot pair old rows
    // with a new skew.
    return {meetings_, correctedNowLocked()};
}

void MeetingPoller::start() {
    std::lock_guard lock(mutex_);
    // After `stop` the thread is joined and no longer joinable, so `stopped_` is what prevents a
    // restart.
    if (loop_.joinable() || stopped_) {
        return;
    }
    loop_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

// Must not be called from `onEvent` or `onOutcome`: on the loop's thread it would join itself. The
// flag is set first, so no poll can be admitted after the wait below has seen zero. The lock is
// released before the join because the loop needs it to finish its poll.
void MeetingPoller::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    // This source serves wake polls; the loop has its own token from its thread, so both must be
    // stopped.
    stopSource_.request_stop();
    if (loop_.joinable()) {
        loop_.request_stop();
        loop_.join();
    }
    std::unique_lock lock(mutex_);
    // A direct `pollOnce` with the default token cannot be aborted from here, so its send is
    // waited out.
    pollsEnded_.wait(lock, [this] { return pollsInFlight_ == 0; });
}

// Every use of the copy happens under the lock, so taking it here waits out a write under way.
void MeetingPoller::dropCache() {
    std::lock_guard lock(mutex_);
    cache_.reset();
}

void MeetingPoller::run(std::stop_token stop) {
    for (;;) {
        auto outcome = pollOnce(stop);
        if (onOutcome_) {
            {
                std::lock_guard lock(mutex_);
                // The outcome joins the same queue as the events, so it comes after those already
                // waiting.
                pending_.push_back([this, outcome = std::move(outcome)] { onOutcome_(outcome); });
            }
            deliverPending();
        }
        if (stop.stop_requested()) {
            return;
        }
        // The second check catches a stop that arrives just as the pause runs out, before another
        // poll begins.
        if (!sleeper_->sleep(nextDelay(), stop) || stop.stop_requested()) {
            return;
        }
    }
}

MeetingPoller::PollOutcome MeetingPoller::handleWake() {
    return pollOnce(stopSource_.get_token());
}

MeetingPoller::PollOutcome MeetingPoller::pollOnce(std::stop_token stop) {
    if (auto refused = admit(stop)) {
        return *refused;
    }
    // Each branch locks only once the send is over. If `accept` throws, unwinding releases its
    // lock before a handler takes it again, so the handler does not block on itself. The
    // `APIError` handler stands first because the general one would otherwise take errors derived
    // from `std::exception`.
    auto outcome = [&] {
        try {
            const auto response = client_->send(RuzoviredRequest(RuzoviredEndpoint::meetings), stop);
            std::lock_guard lock(mutex_);
            return accept(response.body);
        } catch (const APIError& error) {
            std::lock_guard lock(mutex_);
            return settleAPIError(error);
        } catch (const std::exception& error) {
            std::lock_guard lock(mutex_);
            return recordFailure(error.what());
        }
    }();
    // Refused polls have returned above, so this decrement pairs with the increment in `admit`.
    endPoll();
    deliverPending();
    return outcome;
}

// A refusal leaves the failure count and the time of the last attempt untouched, so it neither
// lengthens the back-off nor postpones the next permitted send.
std::optional<MeetingPoller::PollOutcome> MeetingPoller::admit(const std::stop_token& stop) {
    std::lock_guard lock(mutex_);
    if (stopped_ || stop.stop_requested()) {
        return PollOutcome{PollOutcome::Failed{kPollerStoppedMessage}};
    }
    // Retries inside the client would send again without passing the floor below. The flag limits
    // the log to one line per poller, while the outcome is returned each time.
    if (client_->maxTransientRetries() != 0) {
        if (!warnedMisconfiguredClient_) {
            warnedMisconfiguredClient_ = true;
            pollerLog().error(
                std::string(kMeetingsLogPrefix) +
                "poller refusing to run: client has maxTransientRetries != 0, which would break "
                "the 30s request floor");
        }
        return PollOutcome{PollOutcome::MisconfiguredClient{}};
    }
    if (client_->pairingState() == PairingState::repairRequired) {
        deleteCache();
        return PollOutcome{PollOutcome::SkippedRepairRequired{}};
    }
    const double now = monotonic_->now();
    // The monotonic clock keeps changes of the wall clock from shortening or stretching the floor.
    // With a floor of 30 s and an attempt at 100.0, a poll at 129.9 is skipped and one at 130.0
    // goes out.
    if (lastAttemptAt_ && now - *lastAttemptAt_ < PollSchedule::hardFloor) {
        return PollOutcome{PollOutcome::SkippedFloor{}};
    }
    // Set before anything leaves, so a poll asked for during this one's send meets the floor.
    lastAttemptAt_ = now;
    ++pollsInFlight_;
    return std::nullopt;
}

void MeetingPoller::endPoll() {
    {
        std::lock_guard lock(mutex_);
        --pollsInFlight_;
    }
    pollsEnded_.notify_all();
}

// The caller holds `mutex_`. A body that arrived but is diagnosed or does not decode counts as a
// failure, and up to that point no stored feed state has been changed.
MeetingPoller::PollOutcome MeetingPoller::accept(const std::string& body) {
    if (auto diagnosis = DeploymentProtection::diagnose(body)) {
        return recordFailure(*diagnosis);
    }
    MeetingsResponse response;
    try {
        response = MeetingsResponse::decode(strictjson::parse(body));
    } catch (const std::exception& error) {
        return recordFailure(error.what());
    }
    if (response.serverNow) {
        // Server 12:00:05 against local 12:00:02 gives +3. The local clock is read after the
        // answer arrives, so the travel time is part of the figure.
        const std::chrono::duration<double> skew = *response.serverNow - wallNow_();
        clockSkewSeconds_ = skew.count();
    } else {
        // A feed without a server time drops the earlier skew, so corrected time falls back to the
        // plain wall clock.
        clockSkewSeconds_.reset();
    }
    consecutiveFailures_ = 0;
    hasPolledSuccessfully_ = true;
    meetings_ = std::move(response.meetings);
    if (cache_) {
        // A failed write is logged and goes no further: the rows in memory are good and the poll
        // still counts as fetched.
        try {
            cache_->write(MeetingCache::minimizedBody(meetings_));
        } catch (const std::exception& error) {
            pollerLog().error(std::string(kMeetingsLogPrefix) + "cache write failed: " + error.what());
        }
    }
    const auto count = meetings_.size();
    const bool truncated = count >= truncationLimit;
    // Warns when truncation begins, not while it lasts: counts of 200, 200, 150, 200 warn at the
    // first and the fourth.
    if (truncated && !lastPollWasTruncated_) {
        record(MeetingDetectionWarning::truncatedResponse(static_cast<int>(count)));
    }
    lastPollWasTruncated_ = truncated;
    // Runs after the skew and the rows are stored, since the detector is given both.
    runDetector(!truncated);
    return PollOutcome{PollOutcome::Polled{static_cast<int>(count)}};
}

MeetingPoller::PollOutcome MeetingPoller::settleAPIError(const APIError& error) {
    // All three must match; a 403 with another code is an ordinary failure. This refusal adds to
    // the failure count and so leads to back-off, while the repair case below leaves the count as
    // it was. Both delete the offline copy but keep the rows in memory.
    if (error.kind() == APIError::Kind::rejected && error.status() == 403 &&
        error.code() == "recording_disabled") {
        deleteCache();
        ++consecutiveFailures_;
        return PollOutcome{PollOutcome::SkippedRecordingDisabled{}};
    }
    if (error.kind() == APIError::Kind::repairRequired) {
        deleteCache();
        return PollOutcome{PollOutcome::SkippedRepairRequired{}};
    }
    return recordFailure(error.what());
}

MeetingPoller::PollOutcome MeetingPoller::recordFailure(const std::string& message) {
    ++consecutiveFailures_;
    // The offline copy stands in at most once, and not after a successful fetch, so it cannot
    // replace newer rows. The failure is counted either way, so the back-off applies even when the
    // copy is used.
    if (!hasPolledSuccessfully_ && !usedCacheFallback_ && cache_) {
        if (const auto bytes = cache_->read()) {
            try {
                auto cached = MeetingsResponse::decode(strictjson::parse(*bytes));
                // Set after the decoding, so a copy that does not read leaves the fallback
                // available. No feed has been accepted yet, so there is no skew and the detector
                // gets the uncorrected wall time.
                usedCacheFallback_ = true;
                meetings_ = std::move(cached.meetings);
                runDetector(meetings_.size() < truncationLimit);
                return PollOutcome{PollOutcome::FailedFromCache{static_cast<int>(meetings_.size())}};
            } catch (const std::exception&) {
                // An unreadable copy is tried again at the next failure.
            }
        }
    }
    return PollOutcome{PollOutcome::Failed{message}};
}

void MeetingPoller::runDetector(bool payloadComplete) {
    auto evaluation = detector_.evaluate(meetings_, correctedNowLocked(), payloadComplete);
    for (auto& event : evaluation.events) {
        // Copied into the history before the callback below moves the event away; the reverse
        // order would store a moved-from event.
        events_.push_back(event);
        if (onEvent_) {
            pending_.push_back([this, event = std::move(event)] { onEvent_(event); });
        }
    }
    trimToNewest(events_);
    for (const auto& warning : evaluation.warnings) {
        record(warning);
    }
}

void MeetingPoller::record(const MeetingDetectionWarning& warning) {
    warnings_.push_back(warning);
    trimToNewest(warnings_);
    pollerLog().notice(std::string(kMeetingsLogPrefix) + pollWarningDescription(warning));
}

void MeetingPoller::deleteCache() const {
    if (cache_) {
        // Removes the file but keeps the cache object, so a later successful poll writes a new
        // copy; `dropCache` ends that for good.
        cache_->deleteFile();
    }
}

void MeetingPoller::deliverPending() {
    // Taken before `mutex_`, and that order must hold wherever both are needed. A callback may
    // read the poller's state, since `mutex_` is free while it runs, but must not poll: an
    // admitted poll would come back here and lock `deliveryMutex_` a second time.
    std::lock_guard delivery(deliveryMutex_);
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) {
                return;
            }
            // Taken off the queue before the call, so callbacks queued meanwhile are picked up by
            // the next round.
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        next();
    }
}

}  // namespace ruzovired
