/*
 * Ties stored answers to the prompts on screen. A refresh plans from the meetings and the answers
 * and lets the scheduler reconcile to that plan; an answer is stored, its prompt withdrawn and the
 * outcome reported, in that order. Un-skipping reverses the stored answer first and then lets the
 * scheduler prompt again.
 */
#include "notifications/prompts/MeetingNotificationCoordinator.h"

#include "meetings/RuzoviredMeeting.h"
#include "notifications/prompts/MeetingNotificationPlanner.h"
#include "notifications/prompts/MeetingNotificationScheduler.h"
#include "notifications/rows/UpcomingMeetings.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

// Built on first use; the language makes that first initialization safe across threads.
const SystemLog& coordinatorLog() {
    static const SystemLog log("notifications");
    return log;
}

}  // namespace

MeetingNotificationCoordinator::MeetingNotificationCoordinator(
    std::shared_ptr<MeetingNotificationScheduler> scheduler, MeetingDecisionStore decisions,
    OnOutcome onOutcome)
    : scheduler_(std::move(scheduler)), decisions_(std::move(decisions)), onOutcome_(std::move(onOutcome)) {}

void MeetingNotificationCoordinator::refresh(const std::vector<RuzoviredMeeting>& meetings, Instant now,
                                             bool recordingEnabled, const std::set<std::string>& settled) {
    // A local copy: the settled meetings count as answered for this plan only and are not written
    // to the store.
    auto answered = decisions_.answered(now);
    answered.insert(settled.begin(), settled.end());
    scheduler_->reconcile(MeetingNotificationPlanner::plan(meetings, now, answered, recordingEnabled));
}

void MeetingNotificationCoordinator::withdrawAll() {
    scheduler_->withdrawAll();
}

MeetingNotificationOutcome MeetingNotificationCoordinator::handle(MeetingNotificationAction action,
                                                                  const std::string& meetingExternalId,
                                                                  Instant at) {
    const bool record = action == MeetingNotificationAction::record;
    // A failed write must not leave the prompt standing, so the error ends here and the steps
    // below run either way.
    try {
        decisions_.record(record ? MeetingDecision::recording : MeetingDecision::skipped, meetingExternalId,
                          at);
    } catch (const std::exception& error) {
        coordinatorLog().error(
            std::string("[ruzovired.notifications] a meeting decision could not be persisted: ") +
            error.what());
    }
    scheduler_->withdraw(meetingExternalId);
    auto outcome = record ? MeetingNotificationOutcome::recordRequested(meetingExternalId)
                          : MeetingNotificationOutcome::skipped(meetingExternalId);
    // Runs after the withdrawal, so an exception from the callback leaves the prompt already
    // withdrawn. The callback is optional, and calling an empty std::function would throw.
    if (onOutcome_) {
        onOutcome_(outcome);
    }
    return outcome;
}

void MeetingNotificationCoordinator::forgetDecision(const std::string& meetingExternalId) {
    try {
        decisions_.forget(meetingExternalId);
    } catch (const std::exception&) {
        // Un-skipping is best effort: the answer then simply stays until it expires.
    }
    // Reached even when forgetting failed; the next refresh still leaves the meeting out for as
    // long as the store reports it as answered.
    scheduler_->allowAgain(meetingExternalId);
}

std::vector<UpcomingMeetingRow> MeetingNotificationCoordinator::upcoming(
    const std::vector<RuzoviredMeeting>& meetings, Instant now, const std::set<std::string>& recorded,
    const std::set<std::string>& armed, const ZoneCalendar& calendar) const {
    // Passes only the skips, not all answers as refresh() does; recorded and armed meetings come
    // from the caller as separate sets.
    return UpcomingMeetings::rows(meetings, now, decisions_.skipped(now), recorded, armed, calendar,
                                  UpcomingMeetings::menuLimit);
}

}  // namespace ruzovired
