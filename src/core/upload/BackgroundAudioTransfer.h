#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "support/Sleeper.h"
#include "support/SystemLog.h"
#include "upload/AudioTransferring.h"
#include "upload/InFlightTransfer.h"
#include "upload/TransferWaiters.h"
#include "upload/UploadAgentChannel.h"

namespace ruzovired {

// The transport whose PUTs outlive the process: each one is handed, with its body as a descriptor,
// to the per-user upload agent, which a put starts on demand. Waiters whose transfer vanished from
// the agent are resolved by a reconcile loop that runs only while some put of this process waits.
// Thread-safe; the reconcile lock is taken before the waiters' lock, never after. Without a usable
// runtime folder it is unavailable (logged once): puts fail at once, nothing is in flight.
class BackgroundAudioTransfer final : public AudioTransferring,
                                      public std::enable_shared_from_this<BackgroundAudioTransfer> {
  public:
    struct Options {
        // The program started with "--upload-agent".
        std::filesystem::path agentExecutable = "/proc/self/exe";
        // Homes that stand in for $XDG_RUNTIME_DIR and $XDG_STATE_HOME, for the agent as well.
        std::optional<std::filesystem::path> runtimeHome;
        std::optional<std::filesystem::path> stateHome;
        std::shared_ptr<Sleeper> sleeper;
        double reconcileInterval = 60;
    };

    static constexpr const char* kUnavailableMessage = "upload agent unavailable";

    explicit BackgroundAudioTransfer(Options options);
    ~BackgroundAudioTransfer() override;

    AudioTransferResult put(const std::filesystem::path& fileURL, const std::string& to,
                            const std::string& contentType, const std::string& itemKey) override;
    // The same with a body already open: what the quit hand-off passes on.
    AudioTransferResult putBody(std::shared_ptr<const FileDescriptor> body, const std::string& to,
                                const std::string& contentType, const std::string& itemKey);
    std::map<std::string, std::int64_t> inFlight() override;
    void cancel(const std::string& itemKey) override;
    std::optional<AudioTransferResult> keptCompletion(const std::string& itemKey) override;
    void forgetCompletion(const std::string& itemKey) override;

    // Launch step: records the progress of the agent's transfers and counts them with its kept
    // completions.
    void adoptExistingTasks();
    // One reconcile of the waiters against the agent's live transfers.
    void reconcileOrphanedTransfers();

    // The quit hand-off's step for one cancelled foreground PUT: puts it on a detached thread and
    // confirms within about 1 s that the agent lists it; a stop request cuts the pauses short.
    void reissue(const InFlightTransfer& transfer, std::stop_token stop);

  private:
    struct AgentReply {
        FileDescriptor connection;
        nlohmann::json message;
    };
    // One request (with a body to pass on, or -1) and the answer, on a connection left open for what
    // follows; none when no agent answers in this protocol version. Without any answer the agent is
    // started when asked and the request sent once more: a killed agent's socket may still take a
    // connection, which then ends without an answer.
    std::optional<AgentReply> exchange(const nlohmann::json& request, int body, bool startIfNeeded);
    std::optional<AgentReply> exchangeOnce(const nlohmann::json& request, int body);
    // The answer alone.
    std::optional<nlohmann::json> ask(const nlohmann::json& request, bool startIfNeeded);
    bool startAgent() const;
    bool journalExists() const;
    void handOver(std::shared_ptr<const FileDescriptor> body, const std::string& to,
                  const std::string& contentType, const std::string& itemKey);
    void startReconcileLoopIfNeeded();

    Options options_;
    std::optional<upload_agent::Folders> folders_;
    SystemLog log_{"upload"};
    TransferWaiters waiters_;

    std::mutex connectionMutex_;
    std::vector<std::shared_ptr<FileDescriptor>> connections_;
    std::vector<std::jthread> listeners_;

    std::mutex reconcileMutex_;
    bool reconcileRunning_ = false;
    std::jthread reconcileLoop_;
};

}  // namespace ruzovired
