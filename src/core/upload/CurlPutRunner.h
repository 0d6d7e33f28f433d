#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/FileDescriptor.h"
#include "support/MonotonicClock.h"
#include "support/Sleeper.h"
#include "upload/AudioTransferResult.h"

namespace ruzovired {

// One PUT to run: the body is read from the open descriptor, never from a path.
struct PutJob {
    std::string itemKey;
    std::string destination;
    std::string contentType;
    std::shared_ptr<const FileDescriptor> body;
};

// Runs audio PUTs on libcurl: easy handles in one multi handle on one worker thread, each body read
// by pread in 64 KiB blocks. A resolve or connect failure before any body byte suspends the PUT and
// reconnects after 1 s, doubling to 60 s, until the whole-transfer deadline. Progress and completion
// callbacks run on the worker thread, without the runner's lock held; they must not call back into
// the runner's start. Public calls are thread-safe. The destructor cancels and joins everything.
class CurlPutRunner {
  public:
    struct Options {
        std::shared_ptr<const MonotonicClock> clock;
        std::shared_ptr<Sleeper> sleeper;
        // Without progress for this long a PUT ends with libcurl's time-out.
        double idleTimeout = 60;
        // The whole transfer, reconnecting included.
        double totalTimeout = 21'600;
        double firstReconnectDelay = 1;
        double longestReconnectDelay = 60;
    };
    using Progress = std::function<void(const std::string& itemKey, std::int64_t bytesSent)>;
    using Completion = std::function<void(const std::string& itemKey, const AudioTransferResult& result)>;

    struct LiveTransfer {
        std::string itemKey;
        std::int64_t bytesSent = 0;
    };

    CurlPutRunner(Options options, Progress onProgress, Completion onCompletion);
    ~CurlPutRunner();
    CurlPutRunner(const CurlPutRunner&) = delete;
    CurlPutRunner& operator=(const CurlPutRunner&) = delete;

    void start(PutJob job);
    // The running and suspended PUTs in the order they started (those being cancelled left out).
    std::vector<LiveTransfer> live() const;
    // Cancels the live PUTs carrying the key and returns how many; their results say "cancelled".
    int cancel(const std::string& itemKey);
    // Cancels every live PUT, marking the results as handed off; calls `each` with their keys in
    // start order under the runner's lock, before any of their completions can run.
    void cancelAllForHandOff(const std::function<void(const std::string& itemKey)>& each);

    // Why a destination is refused before any request: only https, and http to a loopback host.
    static std::optional<AudioTransferResult> refusal(const std::string& destination);

  private:
    struct Task;

    void runWorker();
    void admit(const std::shared_ptr<Task>& task);
    void settle(const std::shared_ptr<Task>& task, int curlCode);
    void suspend(const std::shared_ptr<Task>& task, int curlCode);
    void complete(const std::shared_ptr<Task>& task, const AudioTransferResult& result);
    AudioTransferResult cancelledResult(const Task& task) const;
    void cancelLocked(Task& task, bool handedOff);
    void wake() const;

    // libcurl's callbacks: the body by pread, rewinds, and the transfer-info report that also reads
    // the cancel flag.
    static size_t readBody(char* buffer, size_t size, size_t count, void* context);
    static int seekBody(void* context, std::int64_t offset, int origin);
    static int reportProgress(void* context, std::int64_t, std::int64_t, std::int64_t, std::int64_t sent);

    Options options_;
    Progress onProgress_;
    Completion onCompletion_;
    mutable std::mutex mutex_;
    // Every PUT not yet completed, in start order.
    std::vector<std::shared_ptr<Task>> tasks_;
    // PUTs for the worker to add to the multi handle (new, or back from a reconnect wait).
    std::vector<std::shared_ptr<Task>> ready_;
    bool stopping_ = false;
    void* multi_ = nullptr;
    std::thread worker_;
};

}  // namespace ruzovired
