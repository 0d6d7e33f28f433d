/*
 * Turns a poll's meetings into published rows, then runs one pass over them that picks the meeting
 * to promote and hands it to the reminders, the health and the Halo. applyPoll() ends in update(),
 * which can also run alone on the rows already published. Within a pass the promotion comes first,
 * because the default check reads the promoted id back from the model. The check before a start
 * takes its own path through judge(), with the same inputs but for the meeting it is given.
 */
#include "model/arming/ArmingPass.h"

#include <algorithm>
#include <stdexcept>

#include "health/HealthReason.h"
#include "health/PreMeetingCheck.h"
#include "model/arming/ArmingPassModel.h"
#include "notifications/rows/UpcomingMeetings.h"
#include "settings/MeetingStartPolicy.h"
#include "support/Executor.h"

namespace ruzovired {
namespace {

using ArmingInstant = std::chrono::system_clock::time_point;

ArmingInstant armingPlusSeconds(ArmingInstant at, double seconds) {
    return at + std::chrono::duration_cast<ArmingInstant::duration>(std::chrono::duration<double>(seconds));
}

// The pointer leads into the given vector, so it holds only until that vector changes; null when
// no meeting has the id.
const RuzoviredMeeting* armingFind(const std::vector<RuzoviredMeeting>& meetings, const std::string& id) {
    const auto found = std::find_if(meetings.begin(), meetings.end(), [&id](const RuzoviredMeeting& meeting) {
        return meeting.externalId == id;
    });
    return found == meetings.end() ? nullptr : &*found;
}

void requireArmingDependency(bool present, const char* name) {
    if (!present)
        throw std::invalid_argument(std::string("ArmingPass needs ") + name);
}

}  // namespace

ArmingPass::ArmingPass(Dependencies dependencies, ArmingPassModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireArmingDependency(deps_.mainExecutor != nullptr, "mainExecutor");
    requireArmingDependency(static_cast<bool>(deps_.now), "now");
    requireArmingDependency(static_cast<bool>(deps_.diskProbe), "diskProbe");
    requireArmingDependency(static_cast<bool>(deps_.micDecisionPending), "micDecisionPending");
    requireArmingDependency(static_cast<bool>(deps_.requestMicrophone), "requestMicrophone");
}

// The decisions follow the model's store whenever the stack replaces it.
ConsentDecisions& ArmingPass::consentDecisions() {
    auto store = model_.consentStore();
    if (store.get() != followedStore_) {
        // The address is noted before the move, which leaves `store` empty. It serves only for
        // comparison and is never dereferenced.
        followedStore_ = store.get();
        decisions_.setStore(std::move(store));
    }
    return decisions_;
}

ArmingPass::Instant ArmingPass::pollClockNow() const {
    return armingPlusSeconds(deps_.now(), pollClockSkew_);
}

// The prompts are settled on a worker, since the coordinator blocks on the notification server;
// the rows read only the decisions file, so they are published at once and match what the settled
// prompts leave.
void ArmingPass::applyPoll(std::vector<RuzoviredMeeting> meetings, Instant now, bool recordingEnabled) {
    model_.keepPolledMeetings(std::move(meetings));
    // Positive when the poll's clock is ahead: a poll at 12:00:05 read here at 12:00:00 gives 5,
    // which pollClockNow() adds back to the local clock.
    pollClockSkew_ = std::chrono::duration<double>(now - deps_.now()).count();
    model_.followClockSkew(pollClockSkew_);
    model_.refreshRecordedMeetings();
    const std::set<std::string> willRecord = model_.willRecordIds(now);
    // `armed` loses the meeting that is recording or starting, so its row is not shaped as armed.
    // `willRecord` stays whole, because all of its meetings count as settled for the prompts
    // below.
    std::set<std::string> armed = willRecord;
    if (const auto recording = model_.recordingMeetingId())
        armed.erase(*recording);
    if (const auto starting = model_.startingMeetingId())
        armed.erase(*starting);
    std::vector<RuzoviredMeeting> listed;
    for (const auto& meeting : model_.polledMeetings()) {
        // Meetings with this prefix get no prompt and no row here, yet stay among the polled
        // meetings, where lookups by id still find them.
        if (!meeting.externalId.starts_with("adhoc-"))
            listed.push_back(meeting);
    }
    std::set<std::string> settled = model_.recordedMeetingIds();
    settled.insert(willRecord.begin(), willRecord.end());
    model_.settlePrompts(listed, now, recordingEnabled, std::move(settled));
    model_.publishRows(model_.upcomingRows(listed, now, armed));
    // Comes last, since the promotion reads the rows published just above.
    update(now);
}

void ArmingPass::reshapeFromLastSnapshot() {
    if (auto snapshot = model_.lastPollSnapshot()) {
        applyPoll(std::move(snapshot->meetings), snapshot->now, !model_.killSwitchOn());
        return;
    }
    update(pollClockNow());
}

void ArmingPass::update(Instant now, std::function<PreMeetingCheckResult()> check) {
    model_.reconcileArmedStarts(now);
    std::optional<PreMeetingCheckResult> computed;
    // Computed at the first request and then shared, so every follower of this pass judges the
    // same result. It refers to locals of this call and must not be kept after update() returns.
    auto checkResult = [this, &check, &computed]() -> const PreMeetingCheckResult& {
        if (!computed)
            computed = check ? check() : armingCheck();
        return *computed;
    };

    const std::optional<UpcomingMeetingRow> promoted = promote(now);
    askForMicrophoneAheadIfUndecided(promoted, now);
    std::optional<UpcomingMeetingRow> reminderTarget = promoted;
    // The meeting being recorded needs no reminder, but it stays promoted for the health and the
    // Halo.
    if (promoted && model_.recordingMeetingId() == promoted->meetingExternalId)
        reminderTarget.reset();
    model_.followReminders(reminderTarget, now, checkResult);
    model_.followHealth(now, promoted.has_value(), checkResult);
    model_.updateHaloSurface(now, promoted, checkResult);
    model_.announceStuckUploads();
}

// Rows of meetings the last poll listed count their stored skip; the "never" policy skips an
// undecided promoted meeting and leaves the promotion to the pass that follows the skip.
std::optional<UpcomingMeetingRow> ArmingPass::promote(Instant now) {
    auto& decisions = consentDecisions();
    const auto& polled = model_.polledMeetings();
    const auto& recorded = model_.recordedMeetingIds();
    std::vector<UpcomingMeetingRow> candidates;
    for (const auto& row : model_.publishedRows()) {
        if (recorded.contains(row.meetingExternalId))
            continue;
        // A row whose meeting is not in the last poll stays a candidate without its answer being
        // looked up.
        if (armingFind(polled, row.meetingExternalId)) {
            const auto decision = decisions.decision(row.meetingExternalId);
            if (decision && decision->outcome == ConsentOutcome::skip)
                continue;
        }
        candidates.push_back(row);
    }
    std::optional<UpcomingMeetingRow> promoted = UpcomingMeetings::promoted(candidates, now);
    if (promoted) {
        const auto* meeting = armingFind(polled, promoted->meetingExternalId);
        if (meeting &&
            skipsArming(model_.meetingStartPolicy(), decisions.decision(meeting->externalId).has_value())) {
            model_.skipMeeting(*meeting);
            promoted.reset();
        }
    }
    // Also stored when nothing is promoted, so that armingCheck() does not go on using the meeting
    // of an earlier pass.
    model_.setPromotedMeetingId(promoted ? std::optional(promoted->meetingExternalId) : std::nullopt);
    return promoted;
}

bool ArmingPass::microphoneUndecided() const {
    return deps_.micDecisionPending();
}

// Once per meeting, before it starts, and only while notices can be placed.
void ArmingPass::askForMicrophoneAheadIfUndecided(const std::optional<UpcomingMeetingRow>& promoted,
                                                  Instant now) {
    if (!model_.asksMicrophoneAhead() || !promoted || !promoted->startsAt)
        return;
    if (*promoted->startsAt <= now || micAskedAheadMeetingIds_.contains(promoted->meetingExternalId))
        return;
    if (!microphoneUndecided())
        return;
    // Marked before the request is posted, so further passes do not queue a second one. A meeting
    // seen while the microphone was already decided is not marked.
    micAskedAheadMeetingIds_.insert(promoted->meetingExternalId);
    deps_.mainExecutor->post([self = weak_from_this()] {
        if (const auto pass = self.lock())
            pass->deps_.requestMicrophone([](bool) {});
    });
}

PreMeetingInputs ArmingPass::preMeetingInputs(const std::optional<RuzoviredMeeting>& meeting) const {
    PreMeetingInputs inputs;
    inputs.permissions = model_.permissions();
    inputs.isPaired = model_.isPaired();
    inputs.needsRepair = model_.sessionExpired();
    inputs.recordingEnabledByOrg = !model_.killSwitchOn();
    // One hour stands in when there is no meeting, a time is missing or the end is not after the
    // start. A meeting from 10:00 to 10:45 gives 2700.
    inputs.upcomingMeetingSeconds = 3600;
    if (meeting && meeting->startsAt && meeting->endsAt) {
        const double length = std::chrono::duration<double>(*meeting->endsAt - *meeting->startsAt).count();
        if (length > 0)
            inputs.upcomingMeetingSeconds = length;
    }
    inputs.disk = DiskInput::unknown();
    try {
        const RecordingsFolder folder = model_.recordingsFolder();
        const bool fallback = std::holds_alternative<RecordingsFolder::Fallback>(folder.value());
        inputs.recordingsFolderUnavailable = fallback;
        std::filesystem::path location = folder.audioRoot().lexically_normal();
        std::error_code error;
        // The recordings folder may not exist yet, so the nearest existing folder above it is
        // probed: for /a/b/c with only /a present, that is /a. With the error code, a path that
        // cannot be examined counts as absent instead of throwing.
        while (!std::filesystem::exists(location, error) &&
               std::distance(location.begin(), location.end()) >= 2) {
            location = location.parent_path();
        }
        inputs.disk = deps_.diskProbe(location);
    } catch (const std::exception&) {
        // Reached when finding the folder or probing the disk throws. The disk input stays
        // unknown, and a fallback noted above is cleared again.
        inputs.recordingsFolderUnavailable = false;
    }
    inputs.notificationsGranted = model_.notificationsGranted();
    return inputs;
}

PreMeetingCheckResult ArmingPass::armingCheck() const {
    std::optional<RuzoviredMeeting> promoted;
    if (const auto id = model_.promotedMeetingId()) {
        if (const auto* meeting = armingFind(model_.polledMeetings(), *id))
            promoted = *meeting;
    }
    // With no promoted meeting, or one gone from the poll, the check still runs, on the one-hour
    // default.
    return PreMeetingCheck::run(preMeetingInputs(promoted));
}

void ArmingPass::refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                          std::function<void(bool refused)> then) {
    if (askIfUndecided && microphoneUndecided()) {
        // The meeting is copied because the answer may come after the caller's reference has
        // ended. The answer itself is ignored: judge() reads the permissions again. If the pass is
        // gone by then, `then` is not called.
        deps_.requestMicrophone([self = weak_from_this(), meeting, then = std::move(then)](bool) {
            if (const auto pass = self.lock())
                pass->judge(meeting, then);
        });
        return;
    }
    judge(meeting, then);
}

void ArmingPass::judge(const RuzoviredMeeting& meeting, const std::function<void(bool refused)>& then) {
    const auto result = PreMeetingCheck::run(preMeetingInputs(meeting));
    // Amber reasons do not stop a start; only a red result does.
    if (result.traffic != PreMeetingCheckResult::Traffic::red) {
        then(false);
        return;
    }
    const auto red = std::find_if(result.reasons.begin(), result.reasons.end(), [](HealthReason reason) {
        return severity(reason) == HealthSeverity::red;
    });
    // The sentence comes from the first red reason, while the whole list goes along, ambers
    // included. The refusal is announced before `then` runs, so the callback need not announce it.
    model_.refuseStart(std::string(userFacingSentence(*red)), result.reasons);
    then(true);
}

}  // namespace ruzovired
