#include <algorithm>
#include <chrono>

#include "auth/ClientTooOldCopy.h"
#include "model/MenuBarModel.h"

namespace ruzovired {
namespace {

const RuzoviredMeeting* armedFind(const std::vector<RuzoviredMeeting>& meetings, const std::string& id) {
    const auto found = std::find_if(meetings.begin(), meetings.end(), [&id](const RuzoviredMeeting& meeting) {
        return meeting.externalId == id;
    });
    return found == meetings.end() ? nullptr : &*found;
}

}  // namespace

bool MenuBarModel::clientTooOldLatched() const {
    return clientTooOldLatched_ || (deps_.clientTooOld && deps_.clientTooOld());
}

// Entries are kept while they still match the last poll; a moved meeting is dropped here and armed
// again below with its new start. A meeting gone from the feed keeps its timer while its record
// answer stands: the timer then finds nothing to start.
void MenuBarModel::reconcileArmedStarts(Instant now) {
    const std::set<std::string> committed = committedRecordIds();
    auto& decisions = consentDecisions();
    for (auto entry = armedStartTasks_.begin(); entry != armedStartTasks_.end();) {
        const std::string& id = entry->first;
        bool keep = false;
        if (id != recordingMeetingId_ && id != startingMeetingId_) {
            if (const auto* meeting = armedFind(lastPolledMeetings_, id)) {
                keep = committed.contains(id) && meeting->startsAt == entry->second.startsAt;
            } else {
                const auto decision = decisions.decision(id);
                keep = decision && decision->outcome == ConsentOutcome::record;
            }
        }
        if (keep) {
            ++entry;
            continue;
        }
        if (entry->second.cancel)
            entry->second.cancel();
        entry = armedStartTasks_.erase(entry);
    }
    for (const auto& id : willRecordIds(now)) {
        if (armedStartTasks_.contains(id) || id == recordingMeetingId_ || id == startingMeetingId_)
            continue;
        const auto* meeting = armedFind(lastPolledMeetings_, id);
        if (!meeting || !meeting->startsAt)
            continue;
        const auto delay = std::max(Instant::duration::zero(), *meeting->startsAt - now);
        QPointer<MenuBarModel> self(this);
        auto due = [self, id] {
            if (self)
                self->armedStartDue(id);
        };
        std::function<void()> cancel;
        if (deps_.scheduleAt) {
            cancel = deps_.scheduleAt(deps_.now() + delay, std::move(due));
        } else if (deps_.scheduleAfter) {
            cancel = deps_.scheduleAfter(std::chrono::duration<double>(delay).count(), std::move(due));
        }
        armedStartTasks_[id] = ArmedStart{*meeting->startsAt, std::move(cancel)};
    }
}

void MenuBarModel::cancelArmedStarts() {
    for (auto& [id, armed] : armedStartTasks_) {
        if (armed.cancel)
            armed.cancel();
    }
    armedStartTasks_.clear();
}

void MenuBarModel::armedStartDue(const std::string& meetingExternalId) {
    armedStartTasks_.erase(meetingExternalId);
    if (meetingExternalId == recordingMeetingId_ || meetingExternalId == startingMeetingId_)
        return;
    refreshRecordedMeetings();
    if (recordedMeetingIds_.contains(meetingExternalId))
        return;
    const auto* found = armedFind(lastPolledMeetings_, meetingExternalId);
    if (!found)
        return;
    const RuzoviredMeeting meeting = *found;
    // A timer that woke before the start on the poll clock (the skew moved since it was set: every
    // poll measures it anew) starts nothing yet. It is set again at once with what remains, since
    // no other arming pass need come before the start, and after it the meeting is no longer armed.
    if (meeting.startsAt && *meeting.startsAt > pollClockNow()) {
        reconcileArmedStarts(pollClockNow());
        return;
    }
    const auto decision = consentDecisions().decision(meetingExternalId);
    if (!decision || decision->outcome == ConsentOutcome::skip)
        return;
    if (killSwitchDisabled_) {
        announceStartRefusal(std::string(KillSwitchState::userFacingSentence),
                             {HealthReason::recordingDisabledByOrg});
        return;
    }
    if (clientTooOldLatched()) {
        announceStartRefusal(std::string(ClientTooOldCopy::blockedSentence), {});
        return;
    }
    QPointer<MenuBarModel> self(this);
    mintAndStart(meeting, decision->disclosureTextVersion, deps_.now(), false, [self] {
        if (self)
            self->reshapeRowsFromLastSnapshot();
    });
}

}  // namespace ruzovired
