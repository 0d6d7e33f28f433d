#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "meetings/RuzoviredMeeting.h"
#include "model/ModelDependencies.h"

namespace ruzovired {

class CentralModelFlows;
class Executor;
class MeetingPollingModel;
class OrvikAPIClient;

// The meetings' poller and the realtime signal that wakes it: started with each build of the stack,
// replaced when polling starts again, and let go when the stack comes down. A wake from the signal,
// the system or the menu asks for one immediate poll, which covers the requests of its first 30 s.
// The poller's outcomes go to the model's poll outcome; its meeting events ask for a recording or
// end one. Lives on the main thread, owned through a shared pointer by the central model; every
// callback of a poller, a signal or an immediate poll comes back on the main thread and does nothing
// once the flow is gone or polling has started again. The poller and the signal still running when
// the flow goes are stopped on the spot. Throws std::invalid_argument without either executor, the
// model's operations, the clock, the poller's factory or the silence reading; past that it never
// throws.
class MeetingPollingFlow final : public std::enable_shared_from_this<MeetingPollingFlow> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using CallSilence = ModelDependencies::CallSilence;

    // An immediate poll covers the requests of its first 30 s.
    static constexpr double wakePollCoverSeconds = 30;

    struct Dependencies {
        // Main-thread tasks; blocking calls (an immediate poll, stopping a poller or a signal).
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        // Takes the poll outcomes, and the record, skip and stop a meeting's start or end asks for.
        std::shared_ptr<CentralModelFlows> flows;
        std::function<Instant()> now;
        MeetingPolling::Factory makePoller;
        // Nothing: no realtime signal wakes the poller.
        RealtimeWaking::Factory makeRealtime;
        // Whether a call was seen and how long both channels have been silent.
        std::function<CallSilence()> callSilence;
    };

    // The model must outlive the flow.
    MeetingPollingFlow(Dependencies dependencies, MeetingPollingModel& model);
    ~MeetingPollingFlow();
    MeetingPollingFlow(const MeetingPollingFlow&) = delete;
    MeetingPollingFlow& operator=(const MeetingPollingFlow&) = delete;

    // Stops the poller and signal already there on a worker and starts new ones; without wiring
    // no signal is built.
    void start(std::shared_ptr<OrvikAPIClient> client, const std::filesystem::path& root,
               std::optional<RealtimeWiring> realtime);
    // Lets go of the poller and the signal, stopping them on a worker; the poller lets go of the
    // meetings' offline copy at once. An immediate poll under way is no longer wanted.
    void stop();
    void requestImmediatePoll();
    // The automatic stop waiting for its undo window ends before the system sleeps.
    void systemWillSleep();
    // The signal dials again at once, and the poller polls.
    void systemDidWake();
    void meetingDidStart(const RuzoviredMeeting& meeting);
    void meetingDidEnd(const std::string& externalId);

    const std::shared_ptr<MeetingPolling>& poller() const { return poller_; }
    const std::shared_ptr<RealtimeWaking>& realtimeWake() const { return realtimeWake_; }
    int generation() const { return generation_; }
    bool wakePollInFlight() const { return wakePollInFlight_; }

  private:
    void stopOnWorker();
    // Runs `work` on the main thread unless the flow is gone or polling started again meanwhile.
    std::function<void(std::function<void(MeetingPollingFlow&)>)> whenCurrent();

    Dependencies deps_;
    MeetingPollingModel& model_;
    std::shared_ptr<MeetingPolling> poller_;
    std::shared_ptr<RealtimeWaking> realtimeWake_;
    int generation_ = 0;
    bool wakePollInFlight_ = false;
    std::optional<Instant> wakePollStartedAt_;
    int wakePollAttempt_ = 0;
};

}  // namespace ruzovired
