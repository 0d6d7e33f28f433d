#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "auth/PairingIdentity.h"
#include "consent/AdhocOwedAction.h"
#include "consent/AdhocOwedDrain.h"
#include "support/Uuid.h"

namespace ruzovired {

class AdhocMeetingClient;
class AuthorizationClient;
class Executor;
class OwedRequestsModel;

// The ad-hoc retirements the server is owed and the table of tracked follow-up work. A retirement
// is first written to the owed file, then a drain pass sends it (and whatever an earlier run owed);
// without a drain it goes out once and a failure is only logged. Every piece of work runs on a
// worker with its own stop, registered in the table until its continuation ran on the main thread;
// the teardown stops them all at once. Lives on the main thread, owned through a shared pointer by
// the central model; continuations do nothing once it is gone. Throws std::invalid_argument
// without the executors or the clock; past that it never throws: failures are logged.
class OwedRequests final : public std::enable_shared_from_this<OwedRequests> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using OnAttempts = std::function<void(const std::vector<AdhocOwedDrain::Attempt>&)>;
    // A tracked piece of follow-up work: stopping it asks the worker to stop at its next check.
    struct TrackedTask {
        std::shared_ptr<std::stop_source> stop;
    };
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        // Stamps what is owed.
        std::function<Instant()> now;
    };

    // The model must outlive the flow.
    OwedRequests(Dependencies dependencies, OwedRequestsModel& model);

    // The owed files' drain of the current build; nothing while unpaired or without a state folder.
    const std::shared_ptr<AdhocOwedDrain>& drain() const { return drain_; }
    void setDrain(std::shared_ptr<AdhocOwedDrain> drain) { drain_ = std::move(drain); }

    const std::map<Uuid, TrackedTask>& tasks() const { return tasks_; }
    // Runs `work` on a worker with a stop token registered in the table, then `then` on the main
    // thread (while the flow is there), then drops the entry.
    Uuid startTrackedTask(std::function<void(std::stop_token)> work, std::function<void()> then);
    void cancelTasks();

    // Writes the retirement to the owed file; nothing without a drain.
    void owe(const std::string& externalId, AdhocOwedAction action);
    // Nothing without a drain or a client.
    std::optional<Uuid> kickDrain(const AdhocOwedDrain::Scope& scope, OnAttempts onAttempts = {});
    // Without a client nothing is sent.
    std::optional<Uuid> sendOnce(const std::string& externalId, AdhocOwedAction action, bool revoking,
                                 OnAttempts onAttempts);
    // Owes and drains the meeting's retirement, with its revocation when the stop discarded it.
    std::optional<Uuid> retire(const std::string& externalId, AdhocOwedAction action, OnAttempts onAttempts);

    // After a poll of a wired build: the feeds drain, then the owed requests go out in their own
    // tracked pass, then the launch replay is waited for and the outcome sweep runs.
    void runPollDrainPass();

  private:
    Uuid trackDrain(std::shared_ptr<AdhocOwedDrain> drain, std::shared_ptr<AdhocMeetingClient> client,
                    std::shared_ptr<AuthorizationClient> authorization, PairingIdentity identity,
                    AdhocOwedDrain::Scope scope, OnAttempts onAttempts);
    std::function<void()> sweepAndReplay(std::stop_token stop);

    Dependencies deps_;
    OwedRequestsModel& model_;
    std::shared_ptr<AdhocOwedDrain> drain_;
    std::map<Uuid, TrackedTask> tasks_;
};

}  // namespace ruzovired
