/*
 * Gives tests scripted replacements for the model's keyring, poller, realtime signal, capture
 * session and timers. Outcomes are set through public fields, and the calls noted in a journal
 * appear there in order; a null journal notes nothing. The factories put each object they make in
 * a vector shared with the test, which can then fire its callbacks. Both timer classes keep their
 * own clock in seconds, starting at 0, which moves only in advance().
 */
#include "model/doubles/ModelFakes.h"

#include <algorithm>
#include <tuple>

#include "auth/CredentialItem.h"
#include "auth/CredentialStoreError.h"
#include "support/RawValue.h"

namespace ruzovired {

void ScriptedCredentialStore::save(CredentialItem item, std::string_view value) {
    const std::lock_guard guard(mutex_);
    items_[item] = std::string(value);
}

std::optional<std::string> ScriptedCredentialStore::load(CredentialItem item) {
    const std::lock_guard guard(mutex_);
    // Counted before the lock test, so a read that throws is counted too.
    ++loads_;
    if (locked)
        throw CredentialStoreError::keyringLocked();
    const auto found = items_.find(item);
    if (found == items_.end())
        return std::nullopt;
    return found->second;
}

void ScriptedCredentialStore::deleteItem(CredentialItem item) {
    const std::lock_guard guard(mutex_);
    // Noted before the refusal is considered, so a deletion that leaves the item in place still
    // shows in the journal.
    if (journal)
        journal->push_back("delete " + std::string(rawValue(item)));
    if (!refuseDeletion)
        items_.erase(item);
}

int ScriptedCredentialStore::loads() const {
    const std::lock_guard guard(mutex_);
    return loads_;
}

MeetingPolling::Factory FakeMeetingPolling::factory(
    std::shared_ptr<std::vector<std::shared_ptr<FakeMeetingPolling>>> made) {
    // The client and the cache are ignored. The poller is owned both by the vector and by the
    // caller, so a test can still inspect it after the model lets go.
    return [made](std::shared_ptr<OrvikAPIClient>, MeetingCache, EventCallback onEvent,
                  OutcomeCallback onOutcome) {
        auto poller = std::make_shared<FakeMeetingPolling>(std::move(onEvent), std::move(onOutcome));
        made->push_back(poller);
        return std::shared_ptr<MeetingPolling>(poller);
    };
}

RealtimeWaking::Factory FakeRealtimeWaking::factory(
    std::shared_ptr<std::vector<std::shared_ptr<FakeRealtimeWaking>>> made) {
    return [made](const RealtimeWiring&, Callback onSubscribed, Callback onPing) {
        auto signal = std::make_shared<FakeRealtimeWaking>(std::move(onSubscribed), std::move(onPing));
        made->push_back(signal);
        return std::shared_ptr<RealtimeWaking>(signal);
    };
}

void FakeCaptureSession::start(const RuzoviredMeeting& meeting) {
    // Written before the error is thrown, so a failed start appears in the journal but not in
    // `started`, and the session does not become running.
    if (journal)
        journal->push_back("session start " + meeting.externalId);
    if (startError)
        std::rethrow_exception(startError);
    started.push_back(meeting.externalId);
    currentItemId = nextItemId;
    running = true;
}

std::optional<Uuid> FakeCaptureSession::stop(CaptureStopReason reason) {
    // Runs before any state changes, so the hook still sees the session running with its item id.
    if (onStop)
        onStop();
    if (journal)
        journal->push_back("session stop " + std::string(rawValue(reason)));
    running = false;
    paused = false;
    // Kept aside because the id is cleared before the possible throw: a stop that fails still
    // leaves the session ended.
    const auto stopped = currentItemId;
    currentItemId.reset();
    if (stopError)
        std::rethrow_exception(stopError);
    return stopped;
}

ModelDependencies::ScheduleAfter ManualScheduleAfter::schedule() {
    return [this](double seconds, std::function<void()> action) -> std::function<void()> {
        auto cancelled = std::make_shared<bool>(false);
        entries_.push_back(Entry{now_ + seconds, std::move(action), cancelled});
        return [cancelled] { *cancelled = true; };
    };
}

// The clock jumps to its final time before any action runs. With advance(10) from 0, an action due
// at 2 that schedules another after 3 makes it due at 13, not 5, so it waits. Among due entries,
// the one scheduled first runs first.
void ManualScheduleAfter::advance(double seconds) {
    now_ += seconds;
    for (;;) {
        auto due = std::find_if(entries_.begin(), entries_.end(),
                                [this](const Entry& e) { return e.dueAt <= now_; });
        if (due == entries_.end())
            return;
        // Moved out and erased before it runs, because the action may add to entries_ and
        // invalidate `due`. The search then begins again.
        Entry entry = std::move(*due);
        entries_.erase(due);
        if (!*entry.cancelled)
            entry.action();
    }
}

std::size_t ManualScheduleAfter::pending() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !*e.cancelled; }));
}

ModelDependencies::ScheduleRepeating ManualScheduleRepeating::schedule() {
    return [this](double seconds, std::function<void()> tick) -> std::function<void()> {
        auto cancelled = std::make_shared<bool>(false);
        entries_.push_back(Entry{seconds, now_ + seconds, std::move(tick), cancelled});
        return [cancelled] { *cancelled = true; };
    };
}

// Steps the clock from tick to tick. With a period of 2, advance(5) from 0 ticks at 2 and 4,
// leaves the next at 6 and ends the clock at 5. A timer created inside a tick counts from that
// tick's time.
void ManualScheduleRepeating::advance(double seconds) {
    const double until = now_ + seconds;
    for (;;) {
        // False sorts before true, so live timers come first, by next time. If the minimum is
        // cancelled, no live timer is left.
        auto due = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return std::tie(*a.cancelled, a.nextAt) < std::tie(*b.cancelled, b.nextAt);
        });
        if (due == entries_.end() || *due->cancelled || due->nextAt > until)
            break;
        now_ = due->nextAt;
        // The next time is set and the tick copied before the call, since the tick may schedule a
        // timer and invalidate `due`.
        due->nextAt += due->period;
        const auto tick = due->tick;
        tick();
    }
    now_ = until;
    std::erase_if(entries_, [](const Entry& e) { return *e.cancelled; });
}

// Leaves out cancelled timers that the next advance() has yet to erase.
std::size_t ManualScheduleRepeating::running() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !*e.cancelled; }));
}

// Changes only the paused flag; the session still counts as running and keeps its item id.
void FakeCaptureSession::pause() {
    if (journal)
        journal->push_back("session pause");
    paused = true;
}

void FakeCaptureSession::resume() {
    if (journal)
        journal->push_back("session resume");
    paused = false;
}

}  // namespace ruzovired
