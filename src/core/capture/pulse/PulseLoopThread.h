#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct pa_mainloop;
struct pa_mainloop_api;

namespace ruzovired {

// A client-library main loop on a thread of its own, run as the library's threaded loop runs one: a
// recursive lock the thread holds except while it waits for events, callbacks on that thread with
// the lock held. Unpaced, the thread wakes for every event. Paced (while a capture stream runs), it
// sleeps until the pass its owner asked for, then takes everything the server queued in one go and
// calls the owner's reader once: a source that cuts its audio into blocks of a few milliseconds
// wakes it about once a fragment instead of once a block. A thread waiting for a reply (while an
// Awake lives), a library timer or catchUp() still wake it at once; while someone waits, the reader
// runs after every event. Constructed and destroyed on any thread but its own; throws
// CaptureCoreError::missing when the loop or its thread cannot be made.
class PulseLoopThread {
  public:
    using Clock = std::chrono::steady_clock;
    // How long a paced loop sleeps when its owner asked for no pass (a stream that delivers nothing).
    static constexpr std::chrono::milliseconds idlePass{100};

    // `name` names the thread (at most 15 characters).
    explicit PulseLoopThread(const std::string& name);
    ~PulseLoopThread();
    PulseLoopThread(const PulseLoopThread&) = delete;
    PulseLoopThread& operator=(const PulseLoopThread&) = delete;

    pa_mainloop_api* api() const;
    void lock();
    void unlock();
    bool isLoopThread() const;

    // Under the lock: paces the loop from its next wait on, calling `readPass` on the loop thread,
    // under the lock, once a pass has taken everything queued. Nothing changes when already paced.
    void pace(std::function<void()> readPass);
    // Under the lock: when the next pass comes (a reader moves it as it reads).
    void paceUntil(Clock::time_point nextPass);
    // Under the lock: wake for every event again; the reader is dropped.
    void stopPacing();

    // While one lives, someone waits for the server: the loop wakes for every event.
    class Awake {
      public:
        explicit Awake(PulseLoopThread& loop);
        ~Awake();
        Awake(const Awake&) = delete;
        Awake& operator=(const Awake&) = delete;

      private:
        PulseLoopThread& loop_;
    };

    // Makes a paced loop take now everything queued for it, and waits until it has, at most
    // `limit`; true at once when the loop is not paced. Never on the loop thread nor under the lock.
    bool catchUp(std::chrono::milliseconds limit);

  private:
    static int pollThunk(pollfd* fds, unsigned long count, int timeout, void* userdata);
    void run(const std::string& name);
    int pollEvents(pollfd* fds, unsigned long count, int timeout);
    int waitForEvents(pollfd* fds, unsigned long count, int timeout);
    void sleepUntilNextPass(int timeout);
    void settleCatchUps(std::uint64_t asked);
    void wake() const;
    void clearWake() const;

    pa_mainloop* loop_;
    int wakeFd_;
    std::recursive_mutex mutex_;
    std::atomic<std::thread::id> loopThread_;
    std::atomic<bool> quit_{false};
    std::atomic<int> awake_{0};
    std::atomic<bool> paced_{false};
    // Under the lock.
    std::optional<Clock::time_point> nextPass_;
    std::function<void()> readPass_;
    // The loop thread's own: whether it is taking what a pass found, for the catch-ups asked before.
    bool draining_ = false;
    bool passRead_ = false;
    std::uint64_t drainCovers_ = 0;
    std::uint64_t catchUpsSettled_ = 0;
    std::vector<pollfd> polled_;
    // Catch-ups asked and done, counted.
    std::atomic<std::uint64_t> catchUpsAsked_{0};
    std::uint64_t catchUpsDone_ = 0;  // under catchUpMutex_
    std::mutex catchUpMutex_;
    std::condition_variable caughtUp_;
    std::thread thread_;
};

}  // namespace ruzovired
