/*
 * Keeps at most one reminder per meeting, keyed by its external id, and decides when it is placed,
 * changed or withdrawn. remindAheadOfMeeting can run repeatedly inside the window: sets of ids
 * make the upload re-drive and the renewal happen once per meeting. When a renewal is needed it
 * returns early, and the renewal's completion on the main executor posts the reminder instead.
 * reminderPostedLines_ records what was last asked for, so each later pass is compared with it.
 * Placements and withdrawals all leave through placeOrRemoveReminder.
 */
#include <algorithm>

#include "auth/CredentialItem.h"
#include "auth/CredentialStore.h"
#include "auth/PairingIdentity.h"
#include "auth/RefreshError.h"
#include "health/PreMeetingCheck.h"
#include "model/MenuBarModel.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

// Turns a throwing call into a value that can travel from the worker to the main executor. Only a
// RefreshError that demands repair becomes failedNeedsRepair; other standard exceptions count as
// transient.
PreMeetingReminder::RefreshOutcome reminderRenewalOutcome(const std::function<void()>& renew) {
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

// The id is used only as a key: never a file name, a bus path or a command.
std::string MenuBarModel::preMeetingReminderIdentifier(const std::string& meetingExternalId) {
    // Placing and removing must build the same string, or a withdrawal would miss its notice: id
    // "abc" gives "orvik.pre-meeting-reminder.abc" both times.
    return "orvik.pre-meeting-reminder." + meetingExternalId;
}

// The kept meeting is spared only while its start is still in the window; once it leaves, its own
// reminder is up for withdrawal too.
void MenuBarModel::withdrawStaleReminders(const std::optional<UpcomingMeetingRow>& keeping, Instant now) {
    std::optional<std::string> spared;
    if (keeping && PreMeetingReminder::isInWindow(keeping->startsAt, now))
        spared = keeping->meetingExternalId;
    // The ids are copied out first because the loop below erases from the map they come from.
    std::vector<std::string> posted;
    for (const auto& [id, lines] : reminderPostedLines_)
        posted.push_back(id);
    for (const auto& id : PreMeetingReminder::staleIds(posted, spared)) {
        reminderPostedLines_.erase(id);
        placeOrRemoveReminder(preMeetingReminderIdentifier(id), std::nullopt);
    }
}

// Inside the ten minutes before the start: uploads re-driven once, the sign-in renewed when the
// token would lapse during the meeting (the reminder waits for the renewal), then the reminder.
void MenuBarModel::remindAheadOfMeeting(const std::optional<UpcomingMeetingRow>& target, Instant now,
                                        const CheckSupplier& check) {
    // Later code dereferences startsAt without asking again, so this check has to stay first.
    if (!target || !target->startsAt || !PreMeetingReminder::isInWindow(target->startsAt, now))
        return;
    const std::string& id = target->meetingExternalId;
    const auto* meeting = polledMeeting(id);
    // A supplied check wins over one computed from the polled meeting. This result also travels
    // with a renewal, so a reminder posted after it shows the state from when the renewal began.
    const PreMeetingCheckResult result =
        check ? check()
              : PreMeetingCheck::run(preMeetingInputs(meeting ? std::optional(*meeting) : std::nullopt));
    // Later passes for the same meeting skip the re-drive until resetPreMeetingReminders empties
    // the set.
    if (!reminderRedrivenIds_.contains(id)) {
        reminderRedrivenIds_.insert(id);
        redriveUploadsAhead();
    }
    const auto renew =
        refreshAccessTokenAheadForTesting ? refreshAccessTokenAheadForTesting : refreshAccessTokenAhead_;
    // With no renewal function this block is skipped and the reminder goes out as notAttempted.
    if (!reminderRefreshStartedIds_.contains(id) && renew) {
        std::optional<Instant> expiry;
        if (const auto token = store_ ? loadQuietly(*store_, CredentialItem::accessToken) : std::nullopt)
            expiry = PairingIdentity::expiryFromAccessToken(*token);
        if (PreMeetingReminder::needsRefresh(expiry, *target->startsAt,
                                             meeting ? meeting->endsAt : std::nullopt)) {
            // Marked before the work is posted, so a pass arriving while the renewal runs cannot
            // start a second one.
            reminderRefreshStartedIds_.insert(id);
            startReminderRenewal(id, result);
            return;
        }
    }
    // Started without an outcome means the renewal is still running: its completion will post the
    // reminder, not this pass.
    if (reminderRefreshStartedIds_.contains(id) && !reminderRefreshOutcomes_.contains(id))
        return;
    postPreMeetingReminder(id, result);
}

// The renewal blocks, so it runs on a worker; a reset meanwhile (sign-out) discards its outcome.
void MenuBarModel::startReminderRenewal(const std::string& meetingExternalId,
                                        const PreMeetingCheckResult& check) {
    const auto renew =
        refreshAccessTokenAheadForTesting ? refreshAccessTokenAheadForTesting : refreshAccessTokenAhead_;
    QPointer<MenuBarModel> self(this);
    // The generation is read now and compared on return. A renewal begun at 3 finds 4 after a
    // reset and does nothing.
    const int generation = reminderGeneration_;
    deps_.background->post([self, renew, generation, meetingExternalId, check, main = deps_.mainExecutor] {
        const auto outcome = reminderRenewalOutcome(renew);
        main->post([self, generation, meetingExternalId, check, outcome] {
            // The model may be gone by now, so the pointer is tested before any member is read.
            if (!self || self->reminderGeneration_ != generation)
                return;
            // The reminder is still wanted only if this meeting is the promoted one and is not
            // already being recorded.
            if (self->promotedMeetingId_ == meetingExternalId &&
                self->recordingMeetingId_ != meetingExternalId) {
                self->reminderRefreshOutcomes_[meetingExternalId] = outcome;
                self->postPreMeetingReminder(meetingExternalId, check);
            } else {
                // No outcome is stored here, so the started mark must go as well; otherwise the
                // in-flight check in remindAheadOfMeeting would hold this meeting's reminder back.
                // A later pass may then renew again.
                self->reminderRefreshStartedIds_.erase(meetingExternalId);
            }
        });
    });
}

void MenuBarModel::postPreMeetingReminder(const std::string& meetingExternalId,
                                          const PreMeetingCheckResult& check) {
    // A missing entry means no renewal has finished for this meeting, which the lines treat as
    // notAttempted.
    const auto stored = reminderRefreshOutcomes_.find(meetingExternalId);
    const auto refresh = stored == reminderRefreshOutcomes_.end()
                             ? PreMeetingReminder::RefreshOutcome::notAttempted
                             : stored->second;
    const auto lines = PreMeetingReminder::lines(check, refresh, clientTooOldLatched());
    const auto posted = reminderPostedLines_.find(meetingExternalId);
    // The new lines are weighed against those last posted, so a repeated pass can end in nothing,
    // a fresh post or a removal.
    const auto action = PreMeetingReminder::decide(
        lines, posted == reminderPostedLines_.end() ? std::nullopt : std::optional(posted->second));
    const std::string identifier = preMeetingReminderIdentifier(meetingExternalId);
    switch (action.kind) {
        case PreMeetingReminder::Action::Kind::nothing:
            return;
        case PreMeetingReminder::Action::Kind::post:
            reminderPostedLines_[meetingExternalId] = action.lines;
            placeOrRemoveReminder(identifier, action.lines);
            return;
        case PreMeetingReminder::Action::Kind::remove:
            reminderPostedLines_.erase(meetingExternalId);
            placeOrRemoveReminder(identifier, std::nullopt);
            return;
    }
}

void MenuBarModel::resetPreMeetingReminders() {
    // Withdrawals come before the clearing below, since the map is the only list of what was
    // posted.
    for (const auto& [id, lines] : reminderPostedLines_)
        placeOrRemoveReminder(preMeetingReminderIdentifier(id), std::nullopt);
    // Makes renewals still on the worker stale, so they cannot refill the maps emptied here.
    ++reminderGeneration_;
    reminderRefreshStartedIds_.clear();
    reminderRefreshOutcomes_.clear();
    reminderRedrivenIds_.clear();
    reminderPostedLines_.clear();
}

// The notice hooks block on the notification server: the notices' queue runs them, in the order
// asked, so a withdrawal never overtakes the placement it answers.
void MenuBarModel::placeOrRemoveReminder(const std::string& identifier,
                                         std::optional<std::vector<std::string>> lines) {
    // Lines mean place, no lines mean remove. The hook is copied into the queued task, which
    // therefore never touches the model.
    if (lines) {
        if (const auto& place = notices_.placePreMeetingReminder;
            hookInstalledOrLogged(place, "the pre-meeting reminder"))
            noticeQueue().post([place, identifier, lines = std::move(*lines)] { place(identifier, lines); });
        return;
    }
    if (const auto& remove = notices_.removePreMeetingReminder;
        hookInstalledOrLogged(remove, "removing a pre-meeting reminder"))
        noticeQueue().post([remove, identifier] { remove(identifier); });
}

}  // namespace ruzovired
