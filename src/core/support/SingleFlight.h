#pragma once

#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

namespace ruzovired {

// Lets concurrent callers share one run of a piece of work. The caller that finds nothing in flight
// runs the work on its own thread; the others get the same future and wait on it. A call made after
// the run finished starts a new one. An exception of the run reaches every caller that shared it.
template <class T>
class SingleFlight {
  public:
    std::shared_future<T> run(std::function<T()> work) {
        std::promise<T> promise;
        std::shared_future<T> mine = promise.get_future().share();
        {
            std::lock_guard lock(mutex_);
            if (inFlight_) {
                return *inFlight_;
            }
            inFlight_ = mine;
        }
        settle(promise, work);
        return mine;
    }

  private:
    // The run leaves the in-flight slot before its result is published, so a caller arriving after
    // the result starts a fresh run rather than reading a finished one.
    void settle(std::promise<T>& promise, std::function<T()>& work) {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                finish();
                promise.set_value();
            } else {
                T value = work();
                finish();
                promise.set_value(std::move(value));
            }
        } catch (...) {
            finish();
            promise.set_exception(std::current_exception());
        }
    }

    void finish() {
        std::lock_guard lock(mutex_);
        inFlight_.reset();
    }

    std::mutex mutex_;
    std::optional<std::shared_future<T>> inFlight_;
};

}  // namespace ruzovired
