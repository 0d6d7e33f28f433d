/*
 * Plays the calendar server from memory: updates and resets change a stored list that later calls
 * read. Every operation goes through answer, which records the call, settles its outcome and, if
 * holding is on, blocks until that call is released or stopped. The set-up methods change the
 * scripted state under the same mutex. A test that needs a certain order of answers calls hold
 * first and then releases calls by index.
 */
#include "calendars/doubles/ScriptedCalendarSelections.h"

#include <algorithm>

#include "auth/APIError.h"

namespace ruzovired {

// The decide function runs with the mutex held, so it may touch the stored state directly but must
// not call a method that locks. The outcome is settled on arrival, before any waiting, so a change
// made to the script while a call is held does not alter its answer.
template <typename Result, typename Decide>
Result ScriptedCalendarSelections::answer(Call call, Decide decide, const std::stop_token& stop) const {
    std::unique_lock lock(mutex_);
    // The position in the call record, counted from zero, is also the number that release expects:
    // the third call is released with 2.
    const std::size_t index = calls_.size();
    calls_.push_back(std::move(call));
    std::optional<CalendarSelectionsError> failure = failure_;
    std::optional<Result> result;
    // With a scripted failure decide is skipped, so a failing update or reset leaves the calendars
    // unchanged.
    if (!failure) {
        try {
            result = decide();
        } catch (const CalendarSelectionsError& refused) {
            failure = refused;
        }
    }
    // The wait gives up the mutex, which lets other calls and release get in. It yields false only
    // when a stop comes while the index is still unreleased, and the stop error then replaces the
    // settled outcome. A change that decide already made to the calendars remains. Without
    // holding, the stop token is not consulted.
    if (holding_ && !released_.wait(lock, stop, [&] { return releases_.contains(index); })) {
        failure = CalendarSelectionsError::transport(APIError::unavailable("stopped"));
    }
    if (failure) {
        throw *failure;
    }
    // Without a failure decide has returned normally, so the result is present.
    return std::move(*result);
}

std::vector<CalendarSelection> ScriptedCalendarSelections::list(std::stop_token stop) const {
    return answer<std::vector<CalendarSelection>>(
        Call{.operation = Call::Operation::list}, [this] { return calendars_; }, stop);
}

CalendarSelection ScriptedCalendarSelections::update(const std::string& id, std::optional<bool> selected,
                                                     std::optional<bool> visibleToTeam,
                                                     std::stop_token stop) const {
    return answer<CalendarSelection>(
        Call{.operation = Call::Operation::update,
             .id = id,
             .selected = selected,
             .visibleToTeam = visibleToTeam},
        [&] {
            const auto found = std::find_if(calendars_.begin(), calendars_.end(),
                                            [&](const auto& calendar) { return calendar.id == id; });
            if (found == calendars_.end()) {
                // Caught inside answer and kept as the outcome, so this refusal also waits for its
                // release when calls are held.
                throw CalendarSelectionsError::refused(CalendarSelectionsErrorKind::calendarNotFound);
            }
            // A value that was not given falls back to the current one, so passing only selected
            // leaves the sharing as it was.
            found->selected = selected.value_or(found->selected);
            found->visibleToTeam = visibleToTeam.value_or(found->visibleToTeam);
            return *found;
        },
        stop);
}

std::vector<CalendarSelection> ScriptedCalendarSelections::reset(std::stop_token stop) const {
    return answer<std::vector<CalendarSelection>>(
        Call{.operation = Call::Operation::reset},
        [this] {
            // The scripted list replaces the stored one, so later list and update calls work on
            // it. Without one, reset returns the calendars unchanged.
            if (resetAnswer_) {
                calendars_ = *resetAnswer_;
            }
            return calendars_;
        },
        stop);
}

CalendarVisibilityImpact ScriptedCalendarSelections::visibilityImpact(const std::string& id,
                                                                      std::stop_token stop) const {
    return answer<CalendarVisibilityImpact>(
        Call{.operation = Call::Operation::visibilityImpact, .id = id}, [this] { return impact_; }, stop);
}

std::vector<CalendarSelection> ScriptedCalendarSelections::calendars() const {
    const std::lock_guard lock(mutex_);
    return calendars_;
}

void ScriptedCalendarSelections::setCalendars(std::vector<CalendarSelection> calendars) {
    const std::lock_guard lock(mutex_);
    calendars_ = std::move(calendars);
}

void ScriptedCalendarSelections::answerResetWith(std::vector<CalendarSelection> calendars) {
    const std::lock_guard lock(mutex_);
    resetAnswer_ = std::move(calendars);
}

void ScriptedCalendarSelections::answerImpactWith(CalendarVisibilityImpact impact) {
    const std::lock_guard lock(mutex_);
    impact_ = impact;
}

// Passing nothing ends the failing. Calls that have already settled their outcome keep it.
void ScriptedCalendarSelections::failWith(std::optional<CalendarSelectionsError> failure) {
    const std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
}

void ScriptedCalendarSelections::hold() {
    const std::lock_guard lock(mutex_);
    holding_ = true;
}

void ScriptedCalendarSelections::release(std::size_t index) {
    const std::lock_guard lock(mutex_);
    // The index stays in the set, so a call may be released before it arrives and then passes
    // without blocking.
    releases_.insert(index);
    // All waiters are woken because each checks for its own index, and waking just one could pick
    // a call that is still held.
    released_.notify_all();
}

std::vector<ScriptedCalendarSelections::Call> ScriptedCalendarSelections::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t ScriptedCalendarSelections::callCount() const {
    const std::lock_guard lock(mutex_);
    return calls_.size();
}

}  // namespace ruzovired
