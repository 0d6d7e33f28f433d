#include "model/arming/ArmedStarts.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "auth/ClientTooOldCopy.h"
#include "consent/KillSwitchState.h"
#include "model/RequiredCollaborator.h"
#include "model/arming/ArmedStartModel.h"

namespace ruzovired {
namespace {

const RuzoviredMeeting* armedFind(const std::vector<RuzoviredMeeting>& meetings, const std::string& id) {
    const auto found = std::find_if(meetings.begin(), meetings.end(), [&id](const RuzoviredMeeting& meeting) {
        return meeting.externalId == id;
    });
    return found == meetings.end() ? nullptr : &*found;
}

bool answersRecord(const std::optional<ConsentDecision>& decision) {
    return decision && decision->outcome == ConsentOutcome::record;
}

}  // namespace

ArmedStarts::ArmedStarts(Dependencies dependencies, ArmedStartModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("ArmedStarts", deps_.now, "a clock");
    requireCollaborator("ArmedStarts", deps_.scheduleAt, "a timer");
}

std::set<std::string> ArmedStarts::committedRecordIds() {
    std::set<std::string> committed;
    for (const auto& meeting : model_.polledMeetings()) {
        if (!model_.wasRecorded(meeting.externalId) && answersRecord(model_.decision(meeting.externalId)))
            committed.insert(meeting.externalId);
    }
    return committed;
}

std::set<std::string> ArmedStarts::willRecordIds(Instant now) {
    if (model_.killSwitchOn())
        return {};
    std::set<std::string> willRecord;
    for (const auto& id : committedRecordIds()) {
        const auto* meeting = armedFind(model_.polledMeetings(), id);
        if (meeting && meeting->startsAt && *meeting->startsAt > now)
            willRecord.insert(id);
    }
    return willRecord;
}

bool ArmedStarts::isUnderWay(const std::string& meetingExternalId) const {
    return meetingExternalId == model_.recordingMeetingId() ||
           meetingExternalId == model_.startingMeetingId();
}

// A meeting gone from the feed keeps its timer while its record answer stands: the timer then
// finds nothing to start.
bool ArmedStarts::keeps(const std::string& meetingExternalId, const ArmedStart& armed,
                        const std::set<std::string>& committed) {
    if (isUnderWay(meetingExternalId))
        return false;
    if (const auto* meeting = armedFind(model_.polledMeetings(), meetingExternalId))
        return committed.contains(meetingExternalId) && meeting->startsAt == armed.startsAt;
    return answersRecord(model_.decision(meetingExternalId));
}

// Entries are kept while they still match the last poll; a moved meeting is dropped here and armed
// again below with its new start.
void ArmedStarts::reconcile(Instant now) {
    const std::set<std::string> committed = committedRecordIds();
    for (auto entry = tasks_.begin(); entry != tasks_.end();) {
        if (keeps(entry->first, entry->second, committed)) {
            ++entry;
            continue;
        }
        if (entry->second.cancel)
            entry->second.cancel();
        entry = tasks_.erase(entry);
    }
    for (const auto& id : willRecordIds(now)) {
        if (!tasks_.contains(id) && !isUnderWay(id))
            arm(id, now);
    }
}

// The timer runs on this computer's clock: it is set for what remains until the start on the
// poll's clock.
void ArmedStarts::arm(const std::string& meetingExternalId, Instant now) {
    const auto* meeting = armedFind(model_.polledMeetings(), meetingExternalId);
    if (!meeting || !meeting->startsAt)
        return;
    const auto delay = std::max(Instant::duration::zero(), *meeting->startsAt - now);
    auto due = [flow = weak_from_this(), meetingExternalId] {
        if (const auto self = flow.lock())
            self->startDue(meetingExternalId);
    };
    auto cancel = deps_.scheduleAt(deps_.now() + delay, std::move(due));
    tasks_[meetingExternalId] = ArmedStart{*meeting->startsAt, std::move(cancel)};
}

void ArmedStarts::cancelAll() {
    for (auto& [id, armed] : tasks_) {
        if (armed.cancel)
            armed.cancel();
    }
    tasks_.clear();
}

void ArmedStarts::startDue(const std::string& meetingExternalId) {
    tasks_.erase(meetingExternalId);
    if (isUnderWay(meetingExternalId))
        return;
    model_.refreshRecordedMeetings();
    if (model_.wasRecorded(meetingExternalId))
        return;
    const auto* found = armedFind(model_.polledMeetings(), meetingExternalId);
    if (!found)
        return;
    const RuzoviredMeeting meeting = *found;
    // A timer that woke before the start on the poll clock (the skew moved since it was set: every
    // poll measures it anew) starts nothing yet. It is set again at once with what remains, since
    // no other arming pass need come before the start, and after it the meeting is no longer armed.
    if (meeting.startsAt && *meeting.startsAt > model_.pollClockNow()) {
        reconcile(model_.pollClockNow());
        return;
    }
    const auto decision = model_.decision(meetingExternalId);
    if (!decision || decision->outcome == ConsentOutcome::skip)
        return;
    if (model_.killSwitchOn()) {
        model_.refuseStart(std::string(KillSwitchState::userFacingSentence),
                           {HealthReason::recordingDisabledByOrg});
        return;
    }
    if (model_.clientTooOld()) {
        model_.refuseStart(std::string(ClientTooOldCopy::blockedSentence), {});
        return;
    }
    model_.startArmedRecording(meeting, decision->disclosureTextVersion, deps_.now());
}

}  // namespace ruzovired
