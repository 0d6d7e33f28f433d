#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/FileDescriptor.h"
#include "support/MonotonicClock.h"
#include "upload/CurlPutRunner.h"
#include "upload/UploadAgentChannel.h"
#include "upload/UploadAgentJournal.h"

namespace ruzovired {

// The entry of the process started with "--upload-agent", called by the application's main before
// anything else: forks once more so the agent is no child of the application, takes the per-user
// lock (a second agent gives way to one that answers, and waits a few seconds for the lock of one
// that no longer does) and serves the socket until 60 s pass without a live transfer. The process
// that was spawned returns once the agent listens (or has given way to the one that does). Returns
// the process's exit status.
int runUploadAgent();

// The agent's state: its journal, the PUT runner and the connections waiting for completions. One
// per process; the accept loop runs on the calling thread, each connection on a thread of its own,
// completions on the runner's worker; one lock guards the journal and the waiting connections. The
// idle time is read on the given clock.
class UploadAgent {
  public:
    static constexpr double kIdleExit = 60;

    UploadAgent(upload_agent::Folders folders, FileDescriptor listening,
                std::shared_ptr<const MonotonicClock> clock);
    ~UploadAgent();
    UploadAgent(const UploadAgent&) = delete;
    UploadAgent& operator=(const UploadAgent&) = delete;

    // Serves until kIdleExit seconds have passed without a live transfer, or until no transfer is
    // live after a client spoke another protocol version; deletes an empty journal on the way out.
    void serve();

  private:
    void serveConnection(FileDescriptor connection);
    // An accepted PUT is handed back in `accepted`, to start once its client holds the answer.
    nlohmann::json answer(const nlohmann::json& request, FileDescriptor& descriptor, int connection,
                          std::optional<PutJob>& accepted);
    nlohmann::json acceptPut(const nlohmann::json& request, FileDescriptor& descriptor, int connection,
                             std::optional<PutJob>& accepted);
    void completed(const std::string& key, const AudioTransferResult& result);
    void saveJournalLocked();
    void interruptLeftovers();

    upload_agent::Folders folders_;
    FileDescriptor listening_;
    std::shared_ptr<const MonotonicClock> clock_;
    std::mutex mutex_;
    UploadAgentJournal journal_;
    // The connection of each transfer whose client waits for its completion.
    std::map<std::string, int> waiting_;
    bool versionMismatch_ = false;
    std::vector<std::jthread> connections_;
    std::unique_ptr<CurlPutRunner> runner_;
};

}  // namespace ruzovired
