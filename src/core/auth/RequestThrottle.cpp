/*
 * Spaces callers by reserving a start time under the mutex and then sleeping until it comes. The
 * mutex guards the last permitted time, the latest reservation and the queue count, and is
 * released during the sleep so that others can reserve or jump ahead meanwhile.
 */
#include "auth/RequestThrottle.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "support/CancellationError.h"
#include "support/MonotonicClock.h"
#include "support/SystemSleeper.h"

namespace ruzovired {

namespace {

constexpr double kNever = std::numeric_limits<double>::lowest();

}  // namespace

RequestThrottle::RequestThrottle(double minimumInterval, std::shared_ptr<const MonotonicClock> clock,
                                 std::shared_ptr<Sleeper> sleeper)
    : minimumInterval_(minimumInterval),
      clock_(std::move(clock)),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<SystemSleeper>()) {}

double RequestThrottle::acquire(bool jumpsQueue, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    const double now = clock_->now();
    if (jumpsQueue) {
        // Leaves reservedUntil_ alone, so waiting callers keep their slots, but a later
        // reservation still falls at least one interval after this start.
        lastPermittedAt_ = std::max(now, lastPermittedAt_.value_or(now));
        return 0;
    }
    // With an interval of 2, a last start at 9 and a reservation at 12, a caller at 10 gets slot
    // 14 and waits 4.
    const double slot = std::max(lastPermittedAt_.value_or(kNever) + minimumInterval_,
                                 reservedUntil_.value_or(kNever) + minimumInterval_);
    const double wait = std::max(slot - now, 0.0);
    const double reserved = now + wait;
    const auto previousReservation = std::exchange(reservedUntil_, reserved);
    if (wait > 0) {
        ++queuedCount_;
        lock.unlock();
        const bool waited = sleeper_->sleep(wait, stop);
        lock.lock();
        --queuedCount_;
        if (!waited) {
            // Give the slot back unless a later caller has already lined up behind it.
            if (reservedUntil_ == reserved) {
                reservedUntil_ = previousReservation;
            }
            throw CancellationError();
        }
    }
    // The max keeps the recorded start from falling before the reserved slot if the sleep ends
    // early by this clock.
    lastPermittedAt_ = std::max(clock_->now(), reserved);
    return wait;
}

int RequestThrottle::queuedCount() const {
    std::lock_guard guard(mutex_);
    return queuedCount_;
}

std::optional<double> RequestThrottle::lastPermittedAt() const {
    std::lock_guard guard(mutex_);
    return lastPermittedAt_;
}

std::optional<double> RequestThrottle::reservedUntil() const {
    std::lock_guard guard(mutex_);
    return reservedUntil_;
}

}  // namespace ruzovired
