/*
 * Holds one poller and, when wired, one realtime signal, and carries what they deliver to the main
 * thread, where the model's operations act on it. start() builds both around callbacks from
 * whenCurrent(), and stopOnWorker() hands the old pair to a worker. Two counters decide whether
 * late work still counts: generation_ for the callbacks of a whole build, wakePollAttempt_ for the
 * immediate polls. The members have no lock, so they are touched on the main thread only; workers
 * get their own copies of the pointers.
 */
#include "model/polling/MeetingPollingFlow.h"

#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include "meetings/feed/MeetingCache.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/polling/MeetingPollingModel.h"
#include "settings/MeetingEndPolicy.h"
#include "settings/MeetingStartPolicy.h"
#include "support/Executor.h"

namespace ruzovired {
MeetingPollingFlow::MeetingPollingFlow(Dependencies dependencies, MeetingPollingModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    // makeRealtime is left out of these checks: start() takes an empty one to mean that no signal
    // is built.
    requireCollaborator("MeetingPollingFlow", deps_.mainExecutor, "a main executor");
    requireCollaborator("MeetingPollingFlow", deps_.background, "a background executor");
    requireCollaborator("MeetingPollingFlow", deps_.flows, "the model's operations");
    requireCollaborator("MeetingPollingFlow", deps_.now, "a clock");
    requireCollaborator("MeetingPollingFlow", deps_.makePoller, "a poller factory");
    requireCollaborator("MeetingPollingFlow", deps_.callSilence, "the silence reading");
}

// Nothing that outlives the flow could call back into it: the poller and the signal end here.
MeetingPollingFlow::~MeetingPollingFlow() {
    if (realtimeWake_)
        realtimeWake_->stop();
    if (poller_)
        poller_->stop();
}

// Every callback of a poller or a signal carries the generation it was built in; once polling has
// been started again, what the old ones still deliver is dropped on the main thread.
std::function<void(std::function<void(MeetingPollingFlow&)>)> MeetingPollingFlow::whenCurrent() {
    // The generation is copied now and compared when the task runs, not when it is posted, so work
    // queued just before a restart is dropped too. The pointer is weak because the flow owns the
    // poller that keeps this callback.
    return [flow = weak_from_this(), main = deps_.mainExecutor,
            generation = generation_](std::function<void(MeetingPollingFlow&)> work) {
        main->post([flow, generation, work = std::move(work)] {
            const auto self = flow.lock();
            if (self && self->generation_ == generation)
                work(*self);
        });
    };
}

void MeetingPollingFlow::start(std::shared_ptr<OrvikAPIClient> client, const std::filesystem::path& root,
                               std::optional<RealtimeWiring> realtime) {
    stopOnWorker();
    // Raised before whenCurrent() copies it: after a second start() the flow stands at 2, and an
    // event of the first poller, carrying 1, is dropped.
    ++generation_;
    const auto current = whenCurrent();
    auto onEvent = [current](const MeetingDetectionEvent& event) {
        current([event](MeetingPollingFlow& flow) {
            if (const auto* starting = std::get_if<MeetingDetectionEvent::MeetingStarting>(&event.value)) {
                flow.meetingDidStart(starting->meeting);
            } else if (const auto* ended = std::get_if<MeetingDetectionEvent::MeetingEnded>(&event.value)) {
                flow.meetingDidEnd(ended->externalId);
            }
        });
    };
    // stop() leaves the generation as it was, so an outcome that lands after it is dropped by the
    // check for a poller instead.
    auto onOutcome = [current](const MeetingPoller::PollOutcome& outcome) {
        current([outcome](MeetingPollingFlow& flow) {
            if (flow.poller_)
                flow.deps_.flows->applyPollOutcome(outcome, flow.poller_);
        });
    };
    poller_ = deps_.makePoller(std::move(client), MeetingCache(root / "meetings-cache.json"),
                               std::move(onEvent), std::move(onOutcome));
    poller_->start();
    if (realtime && deps_.makeRealtime) {
        auto wake = [current] { current([](MeetingPollingFlow& flow) { flow.requestImmediatePoll(); }); };
        realtimeWake_ = deps_.makeRealtime(*realtime, wake, wake);
        realtimeWake_->start();
    }
}

void MeetingPollingFlow::stopOnWorker() {
    if (poller_) {
        // Moved out first: the flow has no poller from here on, while the task keeps the object
        // alive until its blocking stop has returned.
        auto old = std::move(poller_);
        poller_.reset();
        deps_.background->post([old] { old->stop(); });
    }
    if (realtimeWake_) {
        auto old = std::move(realtimeWake_);
        realtimeWake_.reset();
        deps_.background->post([old] { old->stop(); });
    }
}

// The poller stops on a worker, but lets go of the meetings' offline copy here: a poll answered
// before the stop lands must not write it back after a sign-out deleted it.
void MeetingPollingFlow::stop() {
    if (poller_)
        poller_->dropCache();
    stopOnWorker();
    // Raising the attempt makes the continuation of a poll still on the worker return early;
    // clearing the flag lets the next request poll at once.
    wakePollInFlight_ = false;
    ++wakePollAttempt_;
}

void MeetingPollingFlow::requestImmediatePoll() {
    const Instant now = deps_.now();
    // With a poll under way since second 0, a request at second 12 is covered and returns, while
    // one at second 30 starts another poll as the next attempt, and the first one's outcome is
    // then dropped. Once a poll has landed the flag is down, and a request polls again however
    // recent it was.
    if (wakePollInFlight_ && wakePollStartedAt_ &&
        std::chrono::duration<double>(now - *wakePollStartedAt_).count() < wakePollCoverSeconds) {
        return;
    }
    wakePollInFlight_ = true;
    wakePollStartedAt_ = now;
    const int attempt = ++wakePollAttempt_;
    const auto poller = poller_;
    if (!poller) {
        // Nothing will land to lower the flag, so it is lowered here; left up, it would swallow
        // the requests of the next 30 s.
        wakePollInFlight_ = false;
        return;
    }
    deps_.background->post([flow = weak_from_this(), main = deps_.mainExecutor, poller, attempt] {
        auto outcome = poller->handleWake();
        main->post([flow, poller, attempt, outcome = std::move(outcome)] {
            const auto self = flow.lock();
            // Gone, or a newer request took over: this one's outcome is no longer wanted.
            if (!self || self->wakePollAttempt_ != attempt)
                return;
            self->wakePollInFlight_ = false;
            // start() does not raise the attempt, so an immediate poll can outlast the poller it
            // ran on; comparing the pointers keeps its outcome from being applied beside a newer
            // poller.
            if (self->poller_ == poller)
                self->deps_.flows->applyPollOutcome(outcome, poller);
        });
    });
}

void MeetingPollingFlow::systemWillSleep() {
    deps_.flows->finishPendingAutoStop();
}

void MeetingPollingFlow::systemDidWake() {
    // The poll below does not wait for the signal to reconnect, and is asked for without a signal
    // too.
    if (realtimeWake_)
        deps_.background->post([signal = realtimeWake_] { signal->reconnectNow(); });
    requestImmediatePoll();
}

void MeetingPollingFlow::meetingDidStart(const RuzoviredMeeting& meeting) {
    if (model_.recordingMeetingId() == meeting.externalId || model_.startingMeetingId() == meeting.externalId)
        return;
    if (skipsArming(model_.meetingStartPolicy(), model_.hasConsentDecision(meeting.externalId))) {
        deps_.flows->skipMeeting(meeting);
    } else {
        deps_.flows->recordRequested(meeting, false);
    }
}

void MeetingPollingFlow::meetingDidEnd(const std::string& externalId) {
    const CallSilence silence = deps_.callSilence();
    // The policy learns whether the ended meeting is the one being recorded. Only the two actions
    // below are carried out; any other result changes nothing.
    const auto action =
        MeetingEndPolicy::action(model_.stopsAtMeetingEnd(), model_.recordingMeetingId() == externalId,
                                 silence.hasSeenCall, silence.bothSilentSeconds);
    if (const auto* stop = std::get_if<MeetingEndAction::AutoStop>(&action.value))
        deps_.flows->autoStopRecording(stop->reason);
    else if (std::holds_alternative<MeetingEndAction::ShowStopCard>(action.value))
        deps_.flows->showHaloStopCard();
}

}  // namespace ruzovired
