/*
 * Turns a finished poll into what the user sees and what will start by itself. A poll stores the
 * meetings and the clock skew, publishes the rows, then runs an arming pass that picks the
 * promoted meeting and feeds reminders, armed health and the Halo surface from it. These steps
 * share the last polled meetings, the recorded ids and the decisions, so their order matters: each
 * relies on state written by earlier ones. The pre-meeting check used by that pass can also be run
 * for one meeting to refuse its start.
 */
#include <algorithm>
#include <chrono>

#include "consent/ConsentStore.h"
#include "health/HealthReason.h"
#include "health/PreMeetingCheck.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "notifications/rows/UpcomingMeetings.h"
#include "notifications/rows/ZoneCalendar.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

using ArmingInstant = std::chrono::system_clock::time_point;

// The cast cuts a fraction finer than the clock's tick, and negative seconds move the instant
// back.
ArmingInstant armingPlusSeconds(ArmingInstant at, double seconds) {
    return at + std::chrono::duration_cast<ArmingInstant::duration>(std::chrono::duration<double>(seconds));
}

// The pointer leads into the vector passed in, so it is good only until that vector is changed or
// replaced; copy the meeting to keep it longer.
const RuzoviredMeeting* armingFind(const std::vector<RuzoviredMeeting>& meetings, const std::string& id) {
    const auto found = std::find_if(meetings.begin(), meetings.end(), [&id](const RuzoviredMeeting& meeting) {
        return meeting.externalId == id;
    });
    return found == meetings.end() ? nullptr : &*found;
}

}  // namespace

// The decisions follow the model's store whenever the stack replaces it.
ConsentDecisions& MenuBarModel::consentDecisions() {
    // Pointers are compared so that setStore runs only when the store was really replaced, not at
    // each call.
    if (consentStore_.get() != consentStoreFollowed_) {
        consentStoreFollowed_ = consentStore_.get();
        consentDecisions_.setStore(consentStore_);
    }
    return consentDecisions_;
}

// Example: a poll stamped 12:00:05 while this computer says 12:00:00 gives a skew of 5, so at
// 12:00:30 here the result is 12:00:35.
MenuBarModel::Instant MenuBarModel::pollClockNow() const {
    return armingPlusSeconds(deps_.now(), pollClockSkew_);
}

// The prompts are settled on a worker, since the coordinator blocks on the notification server;
// the rows read only the decisions file, so they are published at once and match what the settled
// prompts leave.
void MenuBarModel::applyPoll(std::vector<RuzoviredMeeting> meetings, Instant now, bool recordingEnabled) {
    // Stored first, because the list below and the arming pass read the stored copy; the parameter
    // is moved from and must not be used again.
    setLastPolledMeetings(std::move(meetings));
    pollClockSkew_ = std::chrono::duration<double>(now - deps_.now()).count();
    haloCallSnapshot_->setClockSkew(pollClockSkew_);
    refreshRecordedMeetings();
    const std::set<std::string> willRecord = willRecordIds(now);
    // A meeting being recorded or started is no longer waiting to start, so it leaves the armed
    // set shown in the rows but stays in willRecord.
    std::set<std::string> armed = willRecord;
    if (recordingMeetingId_)
        armed.erase(*recordingMeetingId_);
    if (startingMeetingId_)
        armed.erase(*startingMeetingId_);
    // Meetings with the adhoc- prefix get no prompt and no row, yet remain in the last polled
    // meetings for lookups by id.
    std::vector<RuzoviredMeeting> listed;
    for (const auto& meeting : lastPolledMeetings_) {
        if (!meeting.externalId.starts_with("adhoc-"))
            listed.push_back(meeting);
    }
    // With A recorded and B due to record, settled holds both, so the coordinator is told of
    // either.
    std::set<std::string> settled = recordedMeetingIds_;
    settled.insert(willRecord.begin(), willRecord.end());
    // The closure takes copies and the coordinator itself, not the model, so the worker reads none
    // of the model's fields while the main thread changes them.
    deps_.background->post([coordinator = notificationCoordinator_, listed, now, recordingEnabled, settled] {
        coordinator->refresh(listed, now, recordingEnabled, settled);
    });
    auto rows =
        notificationCoordinator_->upcoming(listed, now, recordedMeetingIds_, armed, ZoneCalendar::current());
    setMeetings(MeetingListState::checked(std::move(rows)));
    // Runs after the rows are published, since the pass picks its candidates from them.
    updateArming(now);
}

void MenuBarModel::updateArming(Instant now, std::function<PreMeetingCheckResult()> check) {
    armedStarts_->reconcile(now);
    std::optional<PreMeetingCheckResult> computed;
    // Runs the check on first use and keeps the result, so one pass costs at most one check and
    // its readers agree. It refers to locals of this call and must not be kept by those it is
    // passed to.
    auto checkResult = [this, &check, &computed]() -> const PreMeetingCheckResult& {
        if (!computed)
            computed = check ? check() : armingCheck();
        return *computed;
    };

    auto& decisions = consentDecisions();
    std::vector<UpcomingMeetingRow> candidates;
    for (const auto& row : meetings_.rows()) {
        if (recordedMeetingIds_.contains(row.meetingExternalId))
            continue;
        // A skip answer drops a row only if the last poll still has its meeting; other rows stay
        // candidates.
        if (armingFind(lastPolledMeetings_, row.meetingExternalId)) {
            const auto decision = decisions.decision(row.meetingExternalId);
            if (decision && decision->outcome == ConsentOutcome::skip)
                continue;
        }
        candidates.push_back(row);
    }
    std::optional<UpcomingMeetingRow> promoted = UpcomingMeetings::promoted(candidates, now);
    // Under the never policy an undecided promoted meeting is recorded as skipped and nothing is
    // promoted in this pass. An answer already given stands.
    if (promoted && meetingStartPolicyNever_) {
        const auto* meeting = armingFind(lastPolledMeetings_, promoted->meetingExternalId);
        if (meeting && !decisions.decision(meeting->externalId)) {
            decisions_->skipMeeting(*meeting);
            promoted.reset();
        }
    }
    // Set before the check can first run below, because armingCheck looks up the promoted meeting
    // by this id.
    setPromotedMeetingId(promoted ? std::optional(promoted->meetingExternalId) : std::nullopt);
    askForMicrophoneAheadIfUndecided(promoted, now);
    std::optional<UpcomingMeetingRow> reminderTarget = promoted;
    // A meeting already being recorded needs no reminder, but it stays promoted for the health and
    // the Halo.
    if (promoted && recordingMeetingId_ == promoted->meetingExternalId)
        reminderTarget.reset();
    reminders_->withdrawStale(reminderTarget, now);
    reminders_->remindAhead(reminderTarget, now, checkResult);

    if (armedHealth_)
        armedHealth_->follow(now, promoted.has_value(), checkResult);
    updateHaloSurface(now, promoted, checkResult);
    // Read after the Halo update, so the notices know whether the surface just chosen already
    // shows a stuck recording.
    stuckNotices_.announce(stuckUploadRows_, haloSurface_ && haloSurface_->get<HaloStuckRecording>());
}

// The grants have no undecided state here, so nothing is asked ahead; the path stays for its seam.
void MenuBarModel::askForMicrophoneAheadIfUndecided(const std::optional<UpcomingMeetingRow>& promoted,
                                                    Instant now) {
    if (!asksMicrophoneAhead() || !promoted || !promoted->startsAt)
        return;
    if (*promoted->startsAt <= now || micAskedAheadMeetingIds_.contains(promoted->meetingExternalId))
        return;
    if (!micDecisionPending || !micDecisionPending() || !requestMicrophone)
        return;
    // Noted before the request is posted, so another pass that comes before it runs does not ask
    // twice for the same meeting.
    micAskedAheadMeetingIds_.insert(promoted->meetingExternalId);
    QPointer<MenuBarModel> self(this);
    deps_.mainExecutor->post([self] {
        if (self && self->requestMicrophone)
            self->requestMicrophone([](bool) {});
    });
}

PreMeetingInputs MenuBarModel::preMeetingInputs(const std::optional<RuzoviredMeeting>& meeting) const {
    PreMeetingInputs inputs;
    inputs.permissions = deps_.permissions;
    inputs.isPaired = isPaired_;
    inputs.needsRepair = sessionExpired_;
    inputs.recordingEnabledByOrg = !killSwitchDisabled_;
    // An hour stands in when there is no meeting, a time is missing or the length is not positive.
    // A meeting from 10:00 to 10:45 gives 2700.
    inputs.upcomingMeetingSeconds = 3600;
    if (meeting && meeting->startsAt && meeting->endsAt) {
        const double length = std::chrono::duration<double>(*meeting->endsAt - *meeting->startsAt).count();
        if (length > 0)
            inputs.upcomingMeetingSeconds = length;
    }
    inputs.disk = DiskInput::unknown();
    try {
        const RecordingsFolder folder = folder_->current();
        const bool fallback = std::holds_alternative<RecordingsFolder::Fallback>(folder.value());
        inputs.recordingsFolderUnavailable = fallback;
        std::filesystem::path location = folder.audioRoot().lexically_normal();
        std::error_code error;
        // The folder may not be created yet, so the probe gets its nearest existing parent: for
        // /data/rec/audio with only /data present, two steps up. The length test ends the climb at
        // the root.
        while (!std::filesystem::exists(location, error) &&
               std::distance(location.begin(), location.end()) >= 2) {
            location = location.parent_path();
        }
        if (deps_.diskProbe)
            inputs.disk = deps_.diskProbe(location);
    } catch (const std::exception&) {
        // A failure in this block must not stop the check: the folder then counts as available and
        // the disk stays unknown.
        inputs.recordingsFolderUnavailable = false;
    }
    // Without a coordinator there is nothing to notify through, so the grant is reported as given.
    inputs.notificationsGranted = deps_.flows->hasNotificationCoordinator() ? notificationsGranted_ : true;
    return inputs;
}

PreMeetingCheckResult MenuBarModel::armingCheck() const {
    std::optional<RuzoviredMeeting> promoted;
    if (promotedMeetingId_) {
        if (const auto* meeting = armingFind(lastPolledMeetings_, *promotedMeetingId_))
            promoted = *meeting;
    }
    return PreMeetingCheck::run(preMeetingInputs(promoted));
}

// The outcome comes through the callback, at once or after the microphone answer; if the model is
// gone by then, the callback is not called.
void MenuBarModel::refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                            std::function<void(bool refused)> then) {
    auto judge = [meeting, then = std::move(then)](MenuBarModel& model) {
        const auto result = PreMeetingCheck::run(model.preMeetingInputs(meeting));
        if (result.traffic != PreMeetingCheckResult::Traffic::red) {
            then(false);
            return;
        }
        // The first red reason in the list supplies the sentence shown, while the full list goes
        // along with the refusal.
        const auto red = std::find_if(result.reasons.begin(), result.reasons.end(), [](HealthReason reason) {
            return severity(reason) == HealthSeverity::red;
        });
        model.announceStartRefusal(std::string(userFacingSentence(*red)), result.reasons);
        then(true);
    };
    if (askIfUndecided && micDecisionPending && micDecisionPending() && requestMicrophone) {
        QPointer<MenuBarModel> self(this);
        // The answer itself is ignored: judge builds the inputs afresh afterwards, and so reads
        // the permissions as they then stand.
        requestMicrophone([self, judge](bool) {
            if (self)
                judge(*self);
        });
        return;
    }
    judge(*this);
}

}  // namespace ruzovired
