/*
 * Runs the reminder as a small state machine per meeting id, held in four collections that the
 * main thread alone touches. A pass through remindAhead either posts at once or hands over to
 * startRenewal, whose worker task comes back through the main executor to renewalEnded, which then
 * posts. Both paths meet in post, which compares the new lines with those last recorded in
 * postedLines_ and places, replaces or removes the notice. Each change of a notice leaves through
 * placeOrRemove, and reset empties the state and starts a new generation.
 */
#include "model/reminders/PreMeetingReminders.h"

#include <stdexcept>

#include "auth/RefreshError.h"
#include "model/reminders/ReminderInputs.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

// Turns the end of the renewal into a value, so a standard exception stays inside the worker task
// and the outcome still reaches the main thread. RefreshError is caught first because it alone
// tells a sign-in that needs a repair from a passing failure; other standard exceptions count as
// passing.
PreMeetingReminder::RefreshOutcome renewalOutcome(const std::function<void()>& renew) {
    try {
        renew();
        return PreMeetingReminder::RefreshOutcome::succeeded;
    } catch (const RefreshError& error) {
        return error.demandsRepair() ? PreMeetingReminder::RefreshOutcome::failedNeedsRepair
                                     : PreMeetingReminder::RefreshOutcome::failedTransient;
    } catch (const std::exception&) {
        return PreMeetingReminder::RefreshOutcome::failedTransient;
    }
}

}  // namespace

PreMeetingReminders::PreMeetingReminders(std::shared_ptr<Executor> mainExecutor,
                                         std::shared_ptr<Executor> background, ReminderInputs& inputs)
    : main_(std::move(mainExecutor)), background_(std::move(background)), inputs_(inputs) {
    if (!main_ || !background_)
        throw std::invalid_argument("PreMeetingReminders needs a main and a background executor");
}

// The id is used only as a key: never a file name, a bus path or a command.
std::string PreMeetingReminders::identifier(const std::string& meetingExternalId) {
    return "orvik.pre-meeting-reminder." + meetingExternalId;
}

void PreMeetingReminders::setNoticeHooks(PlaceReminder place, RemoveReminder remove) {
    place_ = std::move(place);
    remove_ = std::move(remove);
}

void PreMeetingReminders::withdrawStale(const std::optional<UpcomingMeetingRow>& keeping, Instant now) {
    // Stays empty when there is no meeting to keep or its start is outside the window; then no
    // posted reminder is spared.
    std::optional<std::string> spared;
    if (keeping && PreMeetingReminder::isInWindow(keeping->startsAt, now))
        spared = keeping->meetingExternalId;
    // The ids are copied out first, because the loop below erases from postedLines_ while it walks
    // the stale ones.
    std::vector<std::string> posted;
    for (const auto& [id, lines] : postedLines_)
        posted.push_back(id);
    for (const auto& id : PreMeetingReminder::staleIds(posted, spared)) {
        postedLines_.erase(id);
        placeOrRemove(identifier(id), std::nullopt);
    }
}

// Inside the ten minutes before the start: uploads re-driven once, the sign-in renewed when the
// token would lapse during the meeting (the reminder waits for the renewal), then the reminder.
void PreMeetingReminders::remindAhead(const std::optional<UpcomingMeetingRow>& target, Instant now,
                                      const CheckSupplier& check) {
    // The start time is tested here because it is dereferenced further down for the renewal.
    if (!target || !target->startsAt || !PreMeetingReminder::isInWindow(target->startsAt, now))
        return;
    const std::string& id = target->meetingExternalId;
    const auto meeting = inputs_.polledMeeting(id);
    const PreMeetingCheckResult result = check ? check() : inputs_.preMeetingCheck(meeting);
    // The id is noted for as long as the flow is not reset, so later passes for the same meeting
    // skip the re-drive even if its reminder was withdrawn in between.
    if (!redrivenIds_.contains(id)) {
        redrivenIds_.insert(id);
        inputs_.redriveUploadsAhead();
    }
    // A meeting missing from the last poll passes no end time. When no renewal is needed yet the
    // id is not marked, so a later pass can still start one.
    if (!refreshStartedIds_.contains(id) && inputs_.accessTokenRenewal() &&
        PreMeetingReminder::needsRefresh(inputs_.accessTokenExpiry(), *target->startsAt,
                                         meeting ? meeting->endsAt : std::nullopt)) {
        refreshStartedIds_.insert(id);
        startRenewal(id, result);
        return;
    }
    // A started id without an outcome means the renewal is still running. Posting now would show
    // lines that ignore its result; renewalEnded posts once it is known.
    if (refreshStartedIds_.contains(id) && !refreshOutcomes_.contains(id))
        return;
    post(id, result);
}

// The renewal blocks, so it runs on a worker; a reset meanwhile (sign-out) discards its outcome.
void PreMeetingReminders::startRenewal(const std::string& meetingExternalId,
                                       const PreMeetingCheckResult& check) {
    // The task holds the flow weakly but the renewal and the main executor by value, so it can
    // finish and hand back after the flow is gone. The inputs are read here, before the task is
    // queued, because they belong to the main thread.
    background_->post([flow = weak_from_this(), renew = inputs_.accessTokenRenewal(),
                       generation = generation_, meetingExternalId, check, main = main_] {
        const auto outcome = renewalOutcome(renew);
        main->post([flow, generation, meetingExternalId, check, outcome] {
            if (const auto self = flow.lock())
                self->renewalEnded(generation, meetingExternalId, check, outcome);
        });
    });
}

void PreMeetingReminders::renewalEnded(int generation, const std::string& meetingExternalId,
                                       const PreMeetingCheckResult& check,
                                       PreMeetingReminder::RefreshOutcome outcome) {
    // A renewal started in generation 0 and ending after one reset finds generation_ at 1, and its
    // outcome is dropped.
    if (generation != generation_)
        return;
    if (inputs_.stillToRemind(meetingExternalId)) {
        refreshOutcomes_[meetingExternalId] = outcome;
        post(meetingExternalId, check);
    } else {
        // Without this the id would stay started with no outcome, and remindAhead would hold back
        // its reminder until a reset. Erasing it lets the meeting be renewed for again if it is
        // promoted once more.
        refreshStartedIds_.erase(meetingExternalId);
    }
}

void PreMeetingReminders::post(const std::string& meetingExternalId, const PreMeetingCheckResult& check) {
    const auto stored = refreshOutcomes_.find(meetingExternalId);
    const auto refresh =
        stored == refreshOutcomes_.end() ? PreMeetingReminder::RefreshOutcome::notAttempted : stored->second;
    const auto lines = PreMeetingReminder::lines(check, refresh, inputs_.clientTooOld());
    const auto posted = postedLines_.find(meetingExternalId);
    const auto action = PreMeetingReminder::decide(
        lines, posted == postedLines_.end() ? std::nullopt : std::optional(posted->second));
    switch (action.kind) {
        case PreMeetingReminder::Action::Kind::nothing:
            return;
        case PreMeetingReminder::Action::Kind::post:
            postedLines_[meetingExternalId] = action.lines;
            placeOrRemove(identifier(meetingExternalId), action.lines);
            return;
        case PreMeetingReminder::Action::Kind::remove:
            postedLines_.erase(meetingExternalId);
            placeOrRemove(identifier(meetingExternalId), std::nullopt);
            return;
    }
}

// The removals are queued while postedLines_ still names the notices. Raising generation_ is what
// cuts off renewals still running, since their tasks cannot be called back.
void PreMeetingReminders::reset() {
    for (const auto& [id, lines] : postedLines_)
        placeOrRemove(identifier(id), std::nullopt);
    ++generation_;
    refreshStartedIds_.clear();
    refreshOutcomes_.clear();
    redrivenIds_.clear();
    postedLines_.clear();
}

// The notice hooks block on the notification server: the notices' queue runs them, in the order
// asked, so a withdrawal never overtakes the placement it answers.
void PreMeetingReminders::placeOrRemove(const std::string& identifier,
                                        std::optional<std::vector<std::string>> lines) {
    // No lines means a removal. The hook is copied into the task, so one already queued keeps the
    // hook it was asked with even if setNoticeHooks replaces it.
    if (lines) {
        if (hookInstalledOrLogged(place_, "the pre-meeting reminder"))
            inputs_.noticeQueue().post(
                [place = place_, identifier, lines = std::move(*lines)] { place(identifier, lines); });
        return;
    }
    if (hookInstalledOrLogged(remove_, "removing a pre-meeting reminder"))
        inputs_.noticeQueue().post([remove = remove_, identifier] { remove(identifier); });
}

}  // namespace ruzovired
