/*
 * Runs a small state machine, one step per tick, that turns readings of who holds audio input into
 * offered and ended calls. tick() asks the hooks, the source and the clock without the mutex, then
 * takes it to run either holdBackLocked() or stepLocked(), which follows the offered call or looks
 * for a new one. The Locked methods change state_ and collect log lines and at most one event;
 * writeAndDeliver() sends those out after the mutex is released. start() and stop() raise
 * generation_, and a tick that began under an older value drops its step or its event.
 */
#include "meetings/calls/UnplannedCallDetector.h"

#include <utility>

#include "capture/permissions/AudioProcessActivitySource.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "support/QueueTickScheduler.h"

namespace ruzovired {

using HoldReason = LogEvent::CallHoldReason;

UnplannedCallDetector::UnplannedCallDetector(std::shared_ptr<AudioProcessActivitySource> source,
                                             std::shared_ptr<const CaptureClock> clock,
                                             std::shared_ptr<HealthTickScheduler> ticker, Hooks hooks)
    : source_(std::move(source)),
      clock_(std::move(clock)),
      ticker_(std::move(ticker)),
      hooks_(std::move(hooks)) {}

std::shared_ptr<QueueTickScheduler> UnplannedCallDetector::makeTicker() {
    constexpr double kUnplannedCallLeewaySeconds = 1;
    return std::make_shared<QueueTickScheduler>("ai.brenvale.ruzovired.unplanned-call",
                                                kUnplannedCallLeewaySeconds);
}

void UnplannedCallDetector::setEventLog(std::shared_ptr<RuzoviredEventLog> eventLog) {
    std::lock_guard lock(mutex_);
    eventLog_ = std::move(eventLog);
}

std::shared_ptr<RuzoviredEventLog> UnplannedCallDetector::eventLog() const {
    std::lock_guard lock(mutex_);
    return eventLog_;
}

void UnplannedCallDetector::start() {
    {
        std::lock_guard lock(mutex_);
        // A tick of the previous run may still be between its two locked sections; the new number
        // makes it discard its reading instead of applying it to the fresh state.
        ++generation_;
        running_ = true;
        state_ = State{};
    }
    // The detector owns the ticker, so a strong capture here would tie the two in a cycle.
    ticker_->start(tickSeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->tick();
        }
    });
}

void UnplannedCallDetector::stop() {
    // Called before the mutex is taken, because a tick already running needs that mutex to finish.
    ticker_->stop();
    std::lock_guard lock(mutex_);
    ++generation_;
    running_ = false;
    state_ = State{};
}

void UnplannedCallDetector::declined(const Uuid& callId) {
    std::lock_guard lock(mutex_);
    // This only sets a flag; followOfferLocked() acts on it at the next good reading. The id check
    // keeps a late answer about an earlier call from touching the current one.
    if (state_.active && state_.active->callId == callId) {
        state_.active->declined = true;
    }
}

void UnplannedCallDetector::tick() {
    std::int64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
        generation = generation_;
    }
    const bool enabled = hooks_.isEnabled();
    // isRecording() is not asked when detection is off, and while held back the sound server is
    // not read at all.
    const bool heldBack = !enabled || hooks_.isRecording();
    std::optional<std::set<std::string>> ids;
    std::optional<std::string> promoted;
    double now = 0;
    if (!heldBack) {
        ids = source_->readActiveInputBundleIDs();
        promoted = hooks_.promotedMeeting();
        now = clock_->now();
    }
    std::optional<UnplannedCallEvent> event;
    Lines lines;
    std::shared_ptr<RuzoviredEventLog> log;
    {
        std::lock_guard lock(mutex_);
        // start() or stop() ran while the hooks and the source were being asked, so this reading
        // belongs to a state that has since been reset.
        if (generation != generation_) {
            return;
        }
        if (heldBack) {
            event = holdBackLocked(enabled, lines);
        } else if (ids) {
            // An empty set is a good reading and comes here: it is what lets an offered call run
            // towards its end. Only a missing set counts as a failed reading.
            event = stepLocked(*ids, std::move(promoted), now, lines);
        } else {
            // Not knowing is not "nothing holds input": keep every clock and choice as it was.
            state_.outage.noteFailure();
            return;
        }
        // Copied under the mutex so that the lines can be written without it, even if
        // setEventLog() swaps the log meanwhile.
        log = eventLog_;
    }
    writeAndDeliver(generation, log, lines, event);
}

// Detection is off or a recording runs: an offered call ends at once, and whatever holds input when
// watching resumes is latched.
std::optional<UnplannedCallEvent> UnplannedCallDetector::holdBackLocked(bool enabled, Lines& lines) {
    std::optional<UnplannedCallEvent> ended;
    if (state_.active) {
        ended = UnplannedCallEvent::CallEnded{state_.active->callId};
        lines.push_back(LogEvent::callOfferEnded(state_.active->callId));
    }
    // joinedMeetingIds is left alone, so a meeting offered before a recording is not offered as
    // joined again after it.
    state_.candidate.reset();
    state_.active.reset();
    state_.suppressed.clear();
    // Stays set until the first good reading after the hold, when stepLocked() fills the latch;
    // failed readings in between do not use it up.
    state_.latchPending = true;
    noteHoldLocked(enabled ? HoldReason::recordingRunning : HoldReason::settingOff, lines);
    return ended;
}

std::optional<UnplannedCallEvent> UnplannedCallDetector::stepLocked(const std::set<std::string>& ids,
                                                                    std::optional<std::string> promoted,
                                                                    double now, Lines& lines) {
    // Noted at every good reading, even with no offered call, so that the last good time is
    // current when an absence has to be measured.
    const double unread = state_.outage.noteGoodRead(now);
    const auto holding = CallSource::holding(ids);
    if (state_.latchPending) {
        state_.suppressed = holding;
        state_.latchPending = false;
    } else {
        // A latched source is freed once a good reading shows it without input; if it takes input
        // again later, it can be offered like any other.
        std::erase_if(state_.suppressed,
                      [&holding](const CallSource& source) { return holding.count(source) == 0; });
    }
    if (state_.active) {
        return followOfferLocked(ids, now, unread, lines);
    }
    return lookForCallLocked(ids, holding, std::move(promoted), now, lines);
}

std::optional<UnplannedCallEvent> UnplannedCallDetector::followOfferLocked(const std::set<std::string>& ids,
                                                                           double now, double unread,
                                                                           Lines& lines) {
    auto& call = *state_.active;
    if (call.source.isActive(ids)) {
        call.absentSince.reset();
    } else {
        // The first reading without the source starts the clock at that reading. Later ones shift
        // it past unread time: absent since 100, last good reading at 110, next at 140 gives 30
        // unread, so the start becomes 130 and only 10 s count.
        call.absentSince = call.absentSince ? *call.absentSince + unread : now;
        const double limit =
            call.declined && call.source.isBrowser() ? browserDeclinedEndAfterSeconds : endAfterSeconds;
        if (now - *call.absentSince >= limit) {
            const Uuid callId = call.callId;
            state_.active.reset();
            state_.candidate.reset();
            // Forgetting the last reason lets the next hold be logged anew, even if it is the same
            // one.
            state_.lastHold.reset();
            lines.push_back(LogEvent::callOfferEnded(callId));
            return UnplannedCallEvent::CallEnded{callId};
        }
    }
    noteHoldLocked(call.declined ? std::optional(HoldReason::notNowCoolOff) : std::nullopt, lines);
    return std::nullopt;
}

std::optional<UnplannedCallEvent> UnplannedCallDetector::lookForCallLocked(
    const std::set<std::string>& ids, const std::set<CallSource>& holding,
    std::optional<std::string> promoted, double now, Lines& lines) {
    // One joined-meeting offer per promoted meeting.
    if (promoted && state_.joinedMeetingIds.count(*promoted) != 0) {
        // The call itself is still offered, but as a plain call without the meeting.
        promoted.reset();
    }
    // A candidate still holding input keeps its place, even against a source earlier in search order.
    if (!state_.candidate || !state_.candidate->source.isActive(ids)) {
        const auto first = CallSource::first(ids, state_.suppressed);
        // A new candidate starts its own clock; time held by the one before it does not carry
        // over.
        state_.candidate = first ? std::optional(Candidate{*first, now}) : std::nullopt;
    }
    if (!state_.candidate) {
        // Something holds input but nothing may be offered, which means every holder is latched.
        noteHoldLocked(holding.empty() ? std::nullopt : std::optional(HoldReason::latch), lines);
        return std::nullopt;
    }
    state_.lastHold.reset();
    // Exactly 20 s is enough: a candidate first seen at 100 still waits at 115 and is offered at
    // 120.
    if (now - state_.candidate->since < detectAfterSeconds) {
        return std::nullopt;
    }
    return offerLocked(state_.candidate->source, promoted, lines);
}

UnplannedCallEvent UnplannedCallDetector::offerLocked(CallSource source,
                                                      const std::optional<std::string>& promoted,
                                                      Lines& lines) {
    const Uuid callId = Uuid::random();
    // From the next good reading on, stepLocked() follows this call and looks for no other until
    // it ends or is held back.
    state_.active = ActiveCall{source, callId, std::nullopt, false};
    state_.candidate.reset();
    const auto platform = source.platform();
    if (promoted) {
        // Recorded when the offer is made, not when it is answered, so a declined meeting is not
        // offered as joined a second time in this run.
        state_.joinedMeetingIds.insert(*promoted);
        lines.push_back(LogEvent::callOffered(source, callId, LogEvent::CallOfferKind::meeting));
        if (platform) {
            return UnplannedCallEvent::MeetingJoined{*platform, *promoted, callId};
        }
        return UnplannedCallEvent::BrowserMeetingJoined{*promoted, callId};
    }
    lines.push_back(LogEvent::callOffered(source, callId, LogEvent::CallOfferKind::call));
    if (platform) {
        return UnplannedCallEvent::CallDetected{*platform, callId};
    }
    return UnplannedCallEvent::BrowserCallDetected{callId};
}

// Each hold reason is written once per stretch in which it applies.
void UnplannedCallDetector::noteHoldLocked(std::optional<HoldReason> reason, Lines& lines) {
    // No reason closes the stretch. Latch, latch, none, latch therefore writes two lines, not
    // three.
    if (!reason) {
        state_.lastHold.reset();
        return;
    }
    if (state_.lastHold == reason) {
        return;
    }
    state_.lastHold = reason;
    lines.push_back(LogEvent::callHeldBack(*reason));
}

// Lines collected in a valid generation are written even after a stop; an event only while its
// generation still runs.
void UnplannedCallDetector::writeAndDeliver(std::int64_t generation,
                                            const std::shared_ptr<RuzoviredEventLog>& log, const Lines& lines,
                                            const std::optional<UnplannedCallEvent>& event) {
    if (log) {
        for (const auto& line : lines) {
            log->record(line);
        }
    }
    if (!event) {
        return;
    }
    {
        // Checked again because stop() or start() may have run while the lines were being written.
        std::lock_guard lock(mutex_);
        if (generation != generation_) {
            return;
        }
    }
    // The mutex is free here, so the handler can call declined() without deadlocking on it.
    hooks_.onEvent(*event);
}

}  // namespace ruzovired
