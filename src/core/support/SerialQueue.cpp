#include "support/SerialQueue.h"

#include <memory>

namespace ruzovired {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    std::unique_lock lock(mutex_);
    worker_ = std::thread([this] { run(); });
    workerId_ = worker_.get_id();
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void SerialQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        ready_.push_back(std::move(task));
    }
    wake_.notify_all();
}

SerialQueue::TaskId SerialQueue::postAfter(Clock::duration delay, std::function<void()> task) {
    TaskId id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        timed_.emplace(Clock::now() + delay, Timed{id, std::move(task)});
    }
    wake_.notify_all();
    return id;
}

bool SerialQueue::cancel(TaskId id) {
    std::lock_guard lock(mutex_);
    for (auto it = timed_.begin(); it != timed_.end(); ++it) {
        if (it->second.id == id) {
            timed_.erase(it);
            return true;
        }
    }
    return false;
}

bool SerialQueue::isCurrent() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == workerId_;
}

namespace {

struct Completion {
    std::mutex mutex;
    std::condition_variable signal;
    bool finished = false;
};

std::function<void()> signallingWhenDone(std::shared_ptr<Completion> done, std::function<void()> task) {
    return [done = std::move(done), task = std::move(task)] {
        task();
        {
            std::lock_guard lock(done->mutex);
            done->finished = true;
        }
        done->signal.notify_all();
    };
}

}  // namespace

bool SerialQueue::postAndWait(std::function<void()> task, Clock::duration limit) {
    if (isCurrent()) {
        task();
        return true;
    }
    auto done = std::make_shared<Completion>();
    post(signallingWhenDone(done, std::move(task)));
    std::unique_lock lock(done->mutex);
    return done->signal.wait_until(lock, Clock::now() + limit, [&] { return done->finished; });
}

void SerialQueue::sync(std::function<void()> task) {
    if (isCurrent()) {
        task();
        return;
    }
    auto done = std::make_shared<Completion>();
    post(signallingWhenDone(done, std::move(task)));
    std::unique_lock lock(done->mutex);
    done->signal.wait(lock, [&] { return done->finished; });
}

void SerialQueue::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        while (!timed_.empty() && timed_.begin()->first <= Clock::now()) {
            ready_.push_back(std::move(timed_.begin()->second.task));
            timed_.erase(timed_.begin());
        }
        if (!ready_.empty()) {
            auto task = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        if (stopping_) {
            return;
        }
        if (timed_.empty()) {
            wake_.wait(lock);
        } else {
            // Copied: cancel() may erase the entry while this thread waits.
            const auto deadline = timed_.begin()->first;
            wake_.wait_until(lock, deadline);
        }
    }
}

}  // namespace ruzovired
