#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "consent/KillSwitchMirror.h"
#include "consent/KillSwitchState.h"
#include "meetings/MeetingPoller.h"
#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

class Executor;
class MeetingPolling;
class PollOutcomeModel;

// Folds each poll outcome into the model: a polled outcome ends an expired session that a repair
// outcome started, the feed's answering state and the recorded meetings follow every outcome, the
// server's kill switch is observed (its turning on stops the recording and withdraws the question,
// its turning off clears only its own sentence) and mirrored, a polled outcome drains the feeds
// and keeps the meetings' details beside the recordings, and the poll's meetings are published
// last. Lives on the main thread, owned through a shared pointer by the central model; the
// enrichment is written on a worker and never touches the model. Throws std::invalid_argument
// without the background executor or the clock; past that it never throws.
class PollOutcomes final {
  public:
    using Instant = std::chrono::system_clock::time_point;
    struct Dependencies {
        // Where the meetings' details are written beside the recordings.
        std::shared_ptr<Executor> background;
        std::function<Instant()> now;
    };

    // The model must outlive the flow.
    PollOutcomes(Dependencies dependencies, PollOutcomeModel& model);

    // `poller` gives the meetings of the poll; nothing: none.
    void apply(const MeetingPoller::PollOutcome& outcome, const std::shared_ptr<MeetingPolling>& poller);
    // Writes the feed's details and attendee names beside the recordings, on a worker.
    void keepMeetingEnrichment(const std::vector<RuzoviredMeeting>& meetings);
    // The switch as last observed, set after every outcome.
    const KillSwitchMirror& killSwitchMirror() const { return mirror_; }
    // At sign-out: the switch's last observation and its mirror start over, the switch off.
    void forgetKillSwitch();

  private:
    void observeKillSwitch(const MeetingPoller::PollOutcome& outcome);

    Dependencies deps_;
    PollOutcomeModel& model_;
    KillSwitchState killSwitch_;
    KillSwitchMirror mirror_;
};

}  // namespace ruzovired
