#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ruzovired {

class Executor;
class MeetingNotificationCoordinator;
class MeetingPromptRoute;
class MeetingPromptsModel;

// The meetings' prompts and their answers: the coordinator that places the prompts and stores the
// answers in the decisions file, and the route its prompts take to the notification server once the
// notices start. A record answer starts the meeting the last poll listed, as if pressed; a skip
// needs nothing more, as the coordinator stored it and withdrew the prompts. The coordinator blocks
// on the notification server, so work on it runs on a worker. Main thread only, owned through a
// shared pointer by the central model; an answer or a continuation that arrives once the flow is gone
// does nothing. Throws std::invalid_argument when a dependency is missing; without a decisions file
// (the file's path throws) no answer is kept, every write fails and is logged.
class MeetingPrompts final : public std::enable_shared_from_this<MeetingPrompts> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        std::function<Instant()> now;
        // Where the answers are kept; throws when there is no data folder.
        std::function<std::filesystem::path()> decisionsFile;
    };

    // The model must outlive the flow.
    static std::shared_ptr<MeetingPrompts> make(Dependencies dependencies, MeetingPromptsModel& model);

    // Never null.
    const std::shared_ptr<MeetingNotificationCoordinator>& coordinator() const { return coordinator_; }
    MeetingPromptRoute& route() const { return *route_; }
    // `work` runs on a worker, then `then` on the main thread.
    void onWorker(std::function<void(MeetingNotificationCoordinator&)> work, std::function<void()> then);
    // Stored as skipped at the current time and the meeting's prompts withdrawn, before `then`.
    void skipThen(const std::string& meetingExternalId, std::function<void()> then);

  private:
    MeetingPrompts(Dependencies dependencies, MeetingPromptsModel& model);
    void build();
    void recordAnswered(const std::string& meetingExternalId);

    Dependencies deps_;
    MeetingPromptsModel& model_;
    std::shared_ptr<MeetingPromptRoute> route_;
    std::shared_ptr<MeetingNotificationCoordinator> coordinator_;
};

}  // namespace ruzovired
