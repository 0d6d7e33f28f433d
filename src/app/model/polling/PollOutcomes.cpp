/*
 * Turns a poll outcome into a fixed series of model calls on the main thread and leaves the file
 * writing to a worker. The kill switch is kept in three places, the model's flag, killSwitch_ and
 * the mirror: observeKillSwitch() brings them into line after each outcome, and forgetKillSwitch()
 * clears them together. The meetings come from the poller's snapshot, not from the outcome.
 */
#include "model/polling/PollOutcomes.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "meetings/MeetingEnrichment.h"
#include "meetings/people/MeetingPeople.h"
#include "model/MeetingPolling.h"
#include "model/RequiredCollaborator.h"
#include "model/polling/PollOutcomeModel.h"
#include "storage/RecordingStore.h"
#include "support/Executor.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

template <class Case>
bool pollOutcomeIs(const MeetingPoller::PollOutcome& outcome) {
    return std::holds_alternative<Case>(outcome.value);
}

// Written beside the recordings on a worker: the model is never touched there.
void writeMeetingEnrichment(RecordingStore& store, const std::vector<RuzoviredMeeting>& meetings,
                            const std::optional<std::string>& selfEmail) {
    const SystemLog log("meetings");
    RecordingStore::ListResult listed;
    try {
        // Listed once for both loops below. Without the list nothing can be matched, so a failure
        // here ends the task, while a failed write further down costs only its own recording.
        listed = store.list();
    } catch (const std::exception& error) {
        log.notice("enrichment: could not list recordings \u2014 " + std::string(error.what()));
        return;
    }
    const auto now = std::chrono::system_clock::now();
    for (const auto& [itemId, enrichment] : MeetingEnrichment::updates(listed.items, meetings, now)) {
        try {
            store.writeEnrichment(enrichment, itemId);
        } catch (const std::exception& error) {
            log.notice("enrichment: could not write " + itemId.string() + " \u2014 " + error.what());
        }
    }
    for (const auto& people : MeetingPeople::updates(listed.items, meetings, selfEmail)) {
        try {
            store.writePeople(people.names, people.recordingId);
        } catch (const std::exception& error) {
            log.notice("people: could not write " + people.recordingId.string() + " \u2014 " + error.what());
        }
    }
}

}  // namespace

PollOutcomes::PollOutcomes(Dependencies dependencies, PollOutcomeModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("PollOutcomes", deps_.background, "a background executor");
    requireCollaborator("PollOutcomes", deps_.now, "a clock");
}

void PollOutcomes::apply(const MeetingPoller::PollOutcome& outcome,
                         const std::shared_ptr<MeetingPolling>& poller) {
    const bool polled = pollOutcomeIs<MeetingPoller::PollOutcome::Polled>(outcome);
    // Any other outcome says nothing about the session, so the expired state stays as it was.
    if (polled || pollOutcomeIs<MeetingPoller::PollOutcome::SkippedRepairRequired>(outcome)) {
        model_.setSessionExpired(!polled);
        model_.syncExternalHealthReasons();
    }
    model_.foldIntoMeetingsFeed(outcome);
    model_.refreshRecordedMeetings();
    observeKillSwitch(outcome);
    if (polled)
        model_.drainAfterPoll();

    // Without a poller the snapshot is empty, and that empty list is still published below.
    const MeetingPoller::PollSnapshot snapshot =
        poller ? poller->pollSnapshot() : MeetingPoller::PollSnapshot{};
    if (polled)
        keepMeetingEnrichment(snapshot.meetings);
    // The switch is read again here, after observeKillSwitch() has updated it, so the poll that
    // turns it on already publishes its meetings with recording disabled.
    model_.applyPoll(snapshot.meetings, snapshot.now, !model_.killSwitchOn());
}

void PollOutcomes::observeKillSwitch(const MeetingPoller::PollOutcome& outcome) {
    // Starts from the model's flag instead of the last observation, so a change is judged against
    // what the model currently holds.
    KillSwitchState observed = killSwitch_;
    observed.isDisabled = model_.killSwitchOn();
    const bool switched = observed.observe(outcome.killSwitchSignal(), deps_.now());
    killSwitch_ = observed;
    // Set before the reactions below, which read the switch back from the model.
    model_.setKillSwitchOn(observed.isDisabled);
    if (switched) {
        model_.syncExternalHealthReasons();
        if (model_.killSwitchOn()) {
            model_.stopRecording(CaptureStopReason::killSwitch);
            model_.withdrawPendingConsent();
        } else if (model_.lastError() == KillSwitchState::userFacingSentence) {
            model_.setLastError(std::nullopt);
        }
    }
    mirror_.set(model_.killSwitchOn());
}

void PollOutcomes::keepMeetingEnrichment(const std::vector<RuzoviredMeeting>& meetings) {
    const auto store = model_.recordingStore();
    if (!store || meetings.empty())
        return;
    // The address is read here, on the main thread, because the task may not touch the model; the
    // store is shared, so it outlives a sign-out that happens before the task runs.
    deps_.background->post([store, meetings, selfEmail = model_.selfEmail()] {
        writeMeetingEnrichment(*store, meetings, selfEmail);
    });
}

void PollOutcomes::forgetKillSwitch() {
    // Both need clearing: the next observation takes isDisabled from the model and everything else
    // from killSwitch_.
    model_.setKillSwitchOn(false);
    killSwitch_ = KillSwitchState{};
    mirror_.reset();
}

}  // namespace ruzovired
