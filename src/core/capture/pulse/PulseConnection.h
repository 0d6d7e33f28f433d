#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "capture/pulse/PulseLoopThread.h"

struct pa_context;
struct pa_operation;
struct pa_mainloop_api;
struct pa_defer_event;

namespace ruzovired {

// One client connection to the sound server: a main loop on a thread of its own and a context on
// it. Every adapter owns its own. The connection never starts a server, names itself with the bundle
// identifier, and bounds every wait. Server callbacks run on the loop's thread with the loop lock
// held: they note what happened and return, and nothing ever waits for a reply on that thread. A
// capture stream's owner paces the loop while the stream runs (see PulseLoopThread); a reply waited
// for still wakes it at once.
class PulseConnection {
  public:
    // How long a reply, a connection or a stream may take before the wait gives up.
    static constexpr std::chrono::milliseconds replyLimit{2000};

    // Something a server callback completes; the waiting thread reads the callback's results once
    // await() has returned.
    class Reply {
      public:
        explicit Reply(PulseConnection& connection) : connection_(connection) {}
        Reply(const Reply&) = delete;
        Reply& operator=(const Reply&) = delete;

        // Called by the callback, on the loop thread, once its results are written.
        void complete();
        bool isComplete() const { return complete_.load(); }

      private:
        friend class PulseConnection;

        PulseConnection& connection_;
        std::atomic<bool> complete_{false};
        // The replies of its batch still unanswered, while awaitAll() waits for them together.
        std::atomic<std::size_t>* batchOutstanding_ = nullptr;
    };

    using SubscriptionHandler = std::function<void(std::uint32_t facilityAndType, std::uint32_t index)>;
    using Start = std::function<pa_operation*(pa_context*)>;
    // One operation to start and the reply its callback completes.
    struct Request {
        Reply& reply;
        Start start;
    };

    // `label` names the loop's thread; without `serverAddress` the client library's default server
    // (its environment and the user's runtime folder) is used.
    explicit PulseConnection(std::string label, std::optional<std::string> serverAddress = std::nullopt);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects unless a working connection exists (a connection the server dropped is replaced).
    // Throws CaptureCoreError::soundServer("pa_context_connect", error) when the server cannot be
    // reached in time. Never call it on the loop thread.
    void ensureConnected();

    // The loop lock (recursive); hold it around every use of context() and of streams.
    void lock();
    void unlock();
    bool isLoopThread() const;
    // The current context, or null; only under the loop lock.
    pa_context* context() const { return context_; }

    // Under the loop lock: the loop sleeps between its passes instead of waking for every block the
    // server sends, and calls `readPass` (on its thread, under the lock) once a pass has taken
    // everything queued, until pacing stops. Nothing changes when already paced.
    void pace(std::function<void()> readPass);
    // Under the loop lock: when the next pass comes; a reader moves it as it reads.
    void paceUntil(PulseLoopThread::Clock::time_point nextPass);
    // Under the loop lock: the loop wakes for every event again.
    void stopPacing();
    // Makes a paced loop take now what the server has queued for it, so that a flush that follows
    // hands it on; waits at most replyLimit. At once when unpaced. Never on the loop thread nor
    // under the loop lock.
    void catchUp();

    // Starts an operation under the loop lock and waits outside it for `reply`, at most
    // replyLimit. Throws CaptureCoreError::soundServer(call, error) when the operation cannot start,
    // the connection fails, or the reply does not come in time (the operation is then cancelled,
    // so its callback never runs later). Connects first when needed.
    void await(const char* call, Reply& reply, const Start& start);
    // The same for several operations, started together on the loop thread so that the server gets
    // them in one write, and waited for together: one round trip answers them all, and the loop
    // thread wakes once to start them and the caller once for the last answer. Every operation is
    // cancelled when any of them cannot start or they are not all answered in time.
    void awaitAll(const char* call, std::span<const Request> requests);

    // Waits, without the loop lock, until `reply` completes or the limit passes; false on timeout or
    // a failed connection. The caller cancels whatever it started when this returns false.
    bool waitFor(const Reply& reply);

    // The server's last error on this connection (PA_ERR_*); only under the loop lock.
    int lastError() const;

    // Subscribes to the facilities in `mask` (a pa_subscription_mask) and calls `handler` on the loop
    // thread for every event; a reconnect subscribes again. Throws like await().
    void subscribe(std::uint32_t mask, SubscriptionHandler handler);
    // Drops the subscription; no handler call starts after it returns.
    void unsubscribe();

  private:
    struct Batch;

    static void startBatch(pa_mainloop_api* api, pa_defer_event* event, void* userdata);
    bool waitForBatch(const Batch& batch);
    static void contextStateChanged(pa_context* context, void* userdata);
    static void subscriptionEvent(pa_context* context, int type, std::uint32_t index, void* userdata);
    void notifyWaiters();
    void installSubscribeCallbackLocked();
    void dropContextLocked();
    bool contextReadyLocked() const;
    void applySubscription();

    const std::optional<std::string> serverAddress_;
    std::unique_ptr<PulseLoopThread> loop_;
    pa_context* context_ = nullptr;
    std::mutex connectMutex_;  // one connection attempt at a time
    std::mutex waitMutex_;
    std::condition_variable waitCondition_;
    std::atomic<bool> contextBroken_{false};
    std::atomic<bool> contextSettled_{false};
    // Under the loop lock.
    std::uint32_t subscriptionMask_ = 0;
    SubscriptionHandler subscriptionHandler_;
};

}  // namespace ruzovired
