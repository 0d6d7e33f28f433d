#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace ruzovired {

class MonotonicClock;
class Sleeper;

// Spaces the requests of one API client at least `minimumInterval` seconds apart. Each caller
// reserves the next free slot before it waits, so waiting callers line up in arrival order; a
// recording start passes at once without disturbing the waiting callers' slots.
class RequestThrottle {
  public:
    // Without a sleeper the system sleeper waits for real.
    RequestThrottle(double minimumInterval, std::shared_ptr<const MonotonicClock> clock,
                    std::shared_ptr<Sleeper> sleeper = nullptr);
    RequestThrottle(const RequestThrottle&) = delete;
    RequestThrottle& operator=(const RequestThrottle&) = delete;

    // Waits until the caller may start and returns the seconds it waited. A stop request during the
    // wait throws CancellationError and hands the slot back when nobody reserved after it.
    double acquire(bool jumpsQueue, std::stop_token stop = {});

    double minimumInterval() const { return minimumInterval_; }
    // Callers waiting for their slot right now.
    int queuedCount() const;
    std::optional<double> lastPermittedAt() const;
    std::optional<double> reservedUntil() const;

  private:
    double minimumInterval_;
    std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<Sleeper> sleeper_;

    mutable std::mutex mutex_;
    std::optional<double> lastPermittedAt_;
    std::optional<double> reservedUntil_;
    int queuedCount_ = 0;
};

}  // namespace ruzovired
