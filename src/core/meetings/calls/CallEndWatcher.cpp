/*
 * Decides from periodic polls when a call is over. Each tick reads the active input identities,
 * the far side's silence and the clock without the mutex, then takes it to fold them into run_:
 * first the outage correction, then the quiet flag, then the end step. farSide(), hasSeenCall()
 * and lastHeldCall() only read that state. start() and stop() replace run_ and raise generation_,
 * which is how a tick caught between its two locked sections learns that its readings belong to an
 * earlier run.
 */
#include "meetings/calls/CallEndWatcher.h"

#include <utility>

#include "capture/permissions/AudioProcessActivitySource.h"
#include "meetings/calls/IdentityMatch.h"
#include "support/QueueTickScheduler.h"
#include "support/Text.h"

namespace ruzovired {

CallEndWatcher::CallEndWatcher(std::shared_ptr<AudioProcessActivitySource> source,
                               std::shared_ptr<const CaptureClock> clock,
                               std::shared_ptr<HealthTickScheduler> ticker,
                               std::optional<std::string> ownBundleID, SilenceReading themSilentSeconds)
    : source_(std::move(source)),
      clock_(std::move(clock)),
      ticker_(std::move(ticker)),
      ownBundleID_(std::move(ownBundleID)),
      themSilentSeconds_(std::move(themSilentSeconds)) {}

std::shared_ptr<QueueTickScheduler> CallEndWatcher::makeTicker() {
    constexpr double kCallEndLeewaySeconds = 1;
    return std::make_shared<QueueTickScheduler>("ai.brenvale.ruzovired.call-end", kCallEndLeewaySeconds);
}

void CallEndWatcher::setOnCallEnded(std::function<void()> onCallEnded) {
    std::lock_guard lock(mutex_);
    onCallEnded_ = std::move(onCallEnded);
}

void CallEndWatcher::start() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        running_ = true;
        run_ = Run{};
    }
    // The ticker gets a weak pointer because the watcher owns the ticker: a strong one kept in the
    // callback would have the two keep each other alive.
    ticker_->start(tickSeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->tick();
        }
    });
}

void CallEndWatcher::stop() {
    ticker_->stop();
    std::lock_guard lock(mutex_);
    // A tick that is past its first check but not yet at its second sees the changed number and
    // drops its readings instead of writing them into the cleared run.
    ++generation_;
    running_ = false;
    run_ = Run{};
}

CallEndWatching::FarSide CallEndWatcher::farSide() const {
    std::lock_guard lock(mutex_);
    // Asked first, so silence that began with the release overrides the minute of grace below: 10
    // seconds after a release the answer is already notExpected.
    if (running_ && run_.quietSinceRelease) {
        return FarSide::notExpected;
    }
    if (!running_ || run_.lastPollReadable != true) {
        return FarSide::unknown;
    }
    if (run_.lastPollHeld) {
        return FarSide::expected;
    }
    // The age of the release is measured at the last poll, not at the time of asking, so the
    // answer changes only when a tick, start() or stop() changes the run.
    if (run_.seenCall && run_.releasedSince && run_.lastPollAt &&
        *run_.lastPollAt - *run_.releasedSince < endAfterSeconds) {
        return FarSide::expected;
    }
    return FarSide::notExpected;
}

bool CallEndWatcher::hasSeenCall() const {
    std::lock_guard lock(mutex_);
    return running_ && run_.seenCall;
}

std::optional<HeldCall> CallEndWatcher::lastHeldCall() const {
    std::lock_guard lock(mutex_);
    return running_ ? run_.lastCall : std::nullopt;
}

void CallEndWatcher::tick() {
    std::int64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
        generation = generation_;
    }
    const auto ids = source_->readActiveInputBundleIDs();
    const auto candidates = ids ? withoutOwnProcesses(*ids) : std::set<std::string>{};
    const auto silence = themSilentSeconds_ ? themSilentSeconds_() : std::nullopt;
    const double now = clock_->now();

    std::function<void()> onCallEnded;
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) {
            return;
        }
        if (!ids) {
            // Not knowing is not "no call": only the far side's answer changes.
            run_.lastPollReadable = false;
            // farSide() looks at this flag before readability; left set, it would answer
            // notExpected where an unreadable poll must give unknown.
            run_.quietSinceRelease = false;
            run_.outage.noteFailure();
            return;
        }
        if (!noteReadingLocked(*ids, candidates, silence, now)) {
            return;
        }
        // Copied under the mutex and called after it is released, so the callback may use the
        // watcher's own methods, which lock the same non-recursive mutex.
        onCallEnded = onCallEnded_;
    }
    if (onCallEnded) {
        onCallEnded();
    }
}

bool CallEndWatcher::noteReadingLocked(const std::set<std::string>& ids,
                                       const std::set<std::string>& candidates, std::optional<double> silence,
                                       double now) {
    // Moves the release forward by the time without readings: a release at 100 with 20 unread
    // seconds counts as 120, so the call can end at 180 at the earliest.
    const double unread = run_.outage.noteGoodRead(now);
    if (run_.releasedSince) {
        *run_.releasedSince += unread;
    }
    const auto held = HeldCall::in(candidates);
    if (held) {
        run_.lastCall = held;
    }
    // Looks at the full set, before the application's own streams were removed: a poll showing
    // only those is readable with no call held, while an empty set counts as unreadable for
    // farSide().
    run_.lastPollReadable = !ids.empty();
    run_.lastPollAt = now;
    run_.lastPollHeld = held.has_value();
    noteQuietLocked(held.has_value(), silence, now);
    return endStepLocked(held.has_value(), silence, now);
}

// The silence reading says since when the far side has been quiet; quiet that began at or after the
// last poll that found the call held began with the call's release.
void CallEndWatcher::noteQuietLocked(bool held, std::optional<double> silence, double now) {
    if (held) {
        run_.lastHeldAt = now;
    }
    // now minus silence is the moment the quiet began. With the call last held at 100 and now 130,
    // a silence of 25 began at 105 and sets the flag; one of 40 began at 90, during the call, and
    // does not.
    run_.quietSinceRelease = !held && run_.lastHeldAt && silence && now - *silence >= *run_.lastHeldAt;
}

// Returns true at most once per run, since fired is cleared only by a new Run. The release dates
// from the first poll that finds the call gone, and finding it held again discards that time.
bool CallEndWatcher::endStepLocked(bool held, std::optional<double> silence, double now) {
    if (run_.fired) {
        return false;
    }
    if (held) {
        run_.seenCall = true;
        run_.releasedSince.reset();
        return false;
    }
    if (!run_.seenCall) {
        return false;
    }
    if (!run_.releasedSince) {
        run_.releasedSince = now;
    }
    // Both minutes must be full: with the release at 200, a silence of 45 at 260 does not end the
    // call, and neither does a missing silence reading.
    if (now - *run_.releasedSince >= endAfterSeconds && silence && *silence >= endAfterSeconds) {
        run_.fired = true;
        return true;
    }
    return false;
}

// The application's own streams (the call-audio tap records under its identifier) are never a call,
// whatever their letter case.
std::set<std::string> CallEndWatcher::withoutOwnProcesses(const std::set<std::string>& ids) const {
    const std::string own = ownBundleID_ ? asciiLowercase(*ownBundleID_) : std::string();
    // Without an own identifier nothing is filtered out.
    if (own.empty()) {
        return ids;
    }
    std::set<std::string> kept;
    for (const auto& id : ids) {
        // Only the comparison uses lower case; the kept identity retains its spelling, which the
        // case-sensitive platform lookups depend on.
        if (!identityMatches(asciiLowercase(id), own)) {
            kept.insert(id);
        }
    }
    return kept;
}

}  // namespace ruzovired
