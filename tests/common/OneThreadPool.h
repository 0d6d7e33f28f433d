#pragma once

#include <chrono>
#include <future>
#include <memory>

#include <QtCore/QThreadPool>

#include "common/Patience.h"

namespace ruzovired::testing {

// A thread pool narrowed to one thread while this lives, and restored after: a two-core machine
// whose other thread is taken, where a job that waits for a job queued behind it never returns.
class OneThreadPool {
  public:
    explicit OneThreadPool(QThreadPool& pool) : pool_(pool), threads_(pool.maxThreadCount()) {
        pool_.setMaxThreadCount(1);
    }
    ~OneThreadPool() { pool_.setMaxThreadCount(threads_); }
    OneThreadPool(const OneThreadPool&) = delete;
    OneThreadPool& operator=(const OneThreadPool&) = delete;

    // Queues a job on the pool and waits for it, as Qt's own image work does from a thread that is
    // not the pool's: true when it ran before CTest's timeout. Blocks: call it on a worker.
    bool awaitAJob() const {
        auto ran = std::make_shared<std::promise<void>>();
        auto done = ran->get_future();
        pool_.start([ran] { ran->set_value(); });
        return done.wait_for(ruzovired::testing::kPatience) == std::future_status::ready;
    }

  private:
    QThreadPool& pool_;
    int threads_;
};

}  // namespace ruzovired::testing
