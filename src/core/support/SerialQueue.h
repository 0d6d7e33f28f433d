#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "support/Executor.h"

namespace ruzovired {

// One worker thread running tasks in the order they were posted; timed tasks run once their
// deadline has passed. Destroying the queue runs the tasks already posted, drops timed tasks that
// are not yet due and joins the worker.
class SerialQueue final : public Executor {
  public:
    using Clock = std::chrono::steady_clock;
    using TaskId = std::uint64_t;

    explicit SerialQueue(std::string label);
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> task) override;
    // Runs the task on the queue once `delay` has passed; the id can cancel it before then.
    TaskId postAfter(Clock::duration delay, std::function<void()> task);
    // Returns true when the timed task was removed before it started.
    bool cancel(TaskId id);

    // True when called from a task running on this queue.
    bool isCurrent() const;

    // Runs the task on the queue and waits for it at most `limit`; returns whether it finished in
    // time. A task that misses the limit still runs later. Called on the queue itself, the task
    // runs at once.
    bool postAndWait(std::function<void()> task, Clock::duration limit);
    // Runs the task on the queue and waits for it without limit (at once when already on it).
    void sync(std::function<void()> task);

    const std::string& label() const { return label_; }

  private:
    void run();

    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> ready_;
    struct Timed {
        TaskId id;
        std::function<void()> task;
    };
    std::multimap<Clock::time_point, Timed> timed_;
    TaskId nextId_ = 1;
    bool stopping_ = false;
    std::thread worker_;
    std::thread::id workerId_;
};

}  // namespace ruzovired
