/*
 * Keeps one meeting poller and, where configured, one realtime signal running, and turns what they
 * report into model actions. Starting again retires the old pair and raises pollGeneration_, which
 * makes late callbacks harmless. Detection events lead to meetingDidStart or meetingDidEnd, while
 * poll outcomes go to applyPollOutcome. Wake signals and the system's wake from sleep share
 * requestImmediatePoll, which has its own attempt counter because its outcome comes back directly
 * and not through the poller's callback.
 */
#include <chrono>

#include "consent/ConsentStore.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "support/Executor.h"

namespace ruzovired {

// Every callback of a poller or a signal carries the generation it was built in; once polling has
// been started again, what the old ones still deliver is dropped on the main thread.
void MenuBarModel::startPolling(std::shared_ptr<OrvikAPIClient> client, const std::filesystem::path& root,
                                std::optional<RealtimeWiring> realtime) {
    if (meetingPoller_) {
        // The task's copy keeps the old poller alive until stop returns, and the main thread does
        // not wait for it.
        auto old = std::move(meetingPoller_);
        meetingPoller_.reset();
        deps_.background->post([old] { old->stop(); });
    }
    if (realtimeWake_) {
        auto old = std::move(realtimeWake_);
        realtimeWake_.reset();
        deps_.background->post([old] { old->stop(); });
    }
    const int generation = ++pollGeneration_;
    QPointer<MenuBarModel> self(this);
    const auto main = deps_.mainExecutor;
    auto whenCurrent = [self, main, generation](std::function<void(MenuBarModel&)> work) {
        main->post([self, generation, work = std::move(work)] {
            // Compared when the work runs, not when it is posted, since polling may restart in
            // between. Work built in generation 3 is dropped once the counter stands at 4.
            if (self && self->pollGeneration_ == generation)
                work(*self);
        });
    };
    auto onEvent = [whenCurrent](const MeetingDetectionEvent& event) {
        whenCurrent([event](MenuBarModel& model) {
            if (const auto* starting = std::get_if<MeetingDetectionEvent::MeetingStarting>(&event.value)) {
                model.meetingDidStart(starting->meeting);
            } else if (const auto* ended = std::get_if<MeetingDetectionEvent::MeetingEnded>(&event.value)) {
                model.meetingDidEnd(ended->externalId);
            }
        });
    };
    auto onOutcome = [whenCurrent](const MeetingPoller::PollOutcome& outcome) {
        whenCurrent([outcome](MenuBarModel& model) {
            if (model.meetingPoller_)
                model.deps_.flows->applyPollOutcome(outcome, model.meetingPoller_);
        });
    };
    meetingPoller_ = deps_.makePoller(std::move(client), MeetingCache(root / "meetings-cache.json"),
                                      std::move(onEvent), std::move(onOutcome));
    meetingPoller_->start();
    if (realtime && deps_.makeRealtime) {
        // The same wake function fills both callback slots, so either signal asks for a poll.
        auto wake = [whenCurrent] { whenCurrent([](MenuBarModel& model) { model.requestImmediatePoll(); }); };
        realtimeWake_ = deps_.makeRealtime(*realtime, wake, wake);
        realtimeWake_->start();
    }
}

// A wake poll in flight covers further requests, but only for wakePollCoverSeconds. After that a
// new attempt starts although the old one has not returned: if attempt 4 hangs and 5 begins, the
// late outcome of 4 no longer matches and is ignored.
void MenuBarModel::requestImmediatePoll() {
    const Instant now = deps_.now();
    if (wakePollInFlight_ && wakePollStartedAt_ &&
        std::chrono::duration<double>(now - *wakePollStartedAt_).count() < wakePollCoverSeconds) {
        return;
    }
    wakePollInFlight_ = true;
    wakePollStartedAt_ = now;
    const int attempt = ++wakePollAttempt_;
    const auto poller = meetingPoller_;
    QPointer<MenuBarModel> self(this);
    if (!poller) {
        // Without a poller nothing will ever clear the flag, and it would hold back the next
        // requests until the window ran out.
        wakePollInFlight_ = false;
        return;
    }
    const auto main = deps_.mainExecutor;
    deps_.background->post([self, main, poller, attempt] {
        auto outcome = poller->handleWake();
        main->post([self, poller, attempt, outcome = std::move(outcome)] {
            if (!self)
                return;
            // A newer request took over: this one's outcome is no longer wanted.
            if (self->wakePollAttempt_ != attempt)
                return;
            // Cleared even if the poller was replaced meanwhile; only the outcome belongs to the
            // old poller and is dropped.
            self->wakePollInFlight_ = false;
            if (self->meetingPoller_ == poller)
                self->deps_.flows->applyPollOutcome(outcome, poller);
        });
    });
}

void MenuBarModel::systemWillSleep() {
    finishPendingAutoStop();
}

void MenuBarModel::systemDidWake() {
    if (realtimeWake_) {
        auto signal = realtimeWake_;
        deps_.background->post([signal] { signal->reconnectNow(); });
    }
    // Does not wait for the reconnect, so meetings are refreshed even if the signal is slow to
    // return or absent.
    requestImmediatePoll();
}

void MenuBarModel::meetingDidStart(const RuzoviredMeeting& meeting) {
    // Both checks ignore a repeated start event, the first for a meeting already recording, the
    // second for one whose start is still under way.
    if (recordingMeetingId_ == meeting.externalId)
        return;
    if (startingMeetingId_ == meeting.externalId)
        return;
    const std::optional<ConsentDecision> decision = consentDecisions().decision(meeting.externalId);
    // The policy applies only to meetings without a saved decision; one that has a decision,
    // whatever it says, goes on to recordRequested.
    if (meetingStartPolicyNever_ && !decision) {
        deps_.flows->skipMeeting(meeting);
    } else {
        deps_.flows->recordRequested(meeting, false);
    }
}

void MenuBarModel::meetingDidEnd(const std::string& externalId) {
    if (recordingMeetingId_ != externalId || !stopAtMeetingEnd_)
        return;
    const auto silence = deps_.callSilence ? deps_.callSilence() : ModelDependencies::CallSilence{};
    // Stopping unasked needs a known silence of at least meetingOverSilenceSeconds and no call
    // seen. If the figure is missing, or a call was seen, the stop card is shown instead.
    if (silence.bothSilentSeconds && !silence.hasSeenCall &&
        *silence.bothSilentSeconds >= meetingOverSilenceSeconds) {
        deps_.flows->autoStopRecording(AutoStopReason::meetingOver);
    } else {
        deps_.flows->showHaloStopCard();
    }
}

}  // namespace ruzovired
