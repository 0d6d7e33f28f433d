/*
 * Gives each posted task its own thread and keeps it in a list with a flag that the thread sets as
 * its last act. Each post first collects the ended threads by that flag, under the mutex the
 * destructor also takes.
 */
#include "model/ThreadPerTaskExecutor.h"

#include <atomic>
#include <memory>

namespace ruzovired {

ThreadPerTaskExecutor::~ThreadPerTaskExecutor() {
    std::list<Worker> workers;
    {
        const std::lock_guard guard(mutex_);
        workers.swap(workers_);
    }
    // The jthreads join as the list goes.
}

void ThreadPerTaskExecutor::post(std::function<void()> task) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Declared before the guard, so it is destroyed after the unlock and its threads are joined
    // without holding mutex_.
    std::list<Worker> finished;
    const std::lock_guard guard(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            // The iterator steps on before its node moves; otherwise the loop would go on inside
            // finished.
            finished.splice(finished.end(), workers_, it++);
        } else {
            ++it;
        }
    }
    workers_.push_back(Worker{std::jthread([task = std::move(task), done] {
                                  task();
                                  done->store(true);
                              }),
                              done});
}

}  // namespace ruzovired
