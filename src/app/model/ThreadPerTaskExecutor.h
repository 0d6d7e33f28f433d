#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "support/Executor.h"

namespace ruzovired {

// Runs each posted closure on a thread of its own: for calls that block on the network or on a
// worker's shutdown. Threads that have ended are reaped at the next post; the destructor waits for
// the rest. Safe to post from any thread.
class ThreadPerTaskExecutor final : public Executor {
  public:
    ThreadPerTaskExecutor() = default;
    ~ThreadPerTaskExecutor() override;
    ThreadPerTaskExecutor(const ThreadPerTaskExecutor&) = delete;
    ThreadPerTaskExecutor& operator=(const ThreadPerTaskExecutor&) = delete;

    void post(std::function<void()> task) override;

  private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace ruzovired
