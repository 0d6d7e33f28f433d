#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "support/HealthTickScheduler.h"

class QObject;

namespace ruzovired {

// Ticks timed on the main thread's event loop with a leeway, as a timer on the main queue with a
// leeway is: a tick due at D runs on the main thread's first wake from D to D + leeway, whatever
// woke it (a frame of the Halo's pulse, a posted task), and at D + leeway at the latest by a timer
// of its own. The deadlines lie on a grid of the monotonic clock (multiples of `alignment`), the
// first at least one interval after start(); missed ticks are not made up. start() and stop() may
// come from any thread; once stop() has returned, or start() has replaced it, an old body is never
// called again (a body already taken on the main thread finishes). The ticks run on the
// application's thread from the first start() or construction that finds the application object
// (before it exists, none runs); the scheduler is best destroyed on that thread.
class QtMainLoopTickScheduler final : public HealthTickScheduler {
  public:
    using Clock = std::chrono::steady_clock;

    QtMainLoopTickScheduler(std::chrono::milliseconds leeway, std::chrono::milliseconds alignment);
    ~QtMainLoopTickScheduler() override;
    QtMainLoopTickScheduler(const QtMainLoopTickScheduler&) = delete;
    QtMainLoopTickScheduler& operator=(const QtMainLoopTickScheduler&) = delete;

    void start(double interval, std::function<void()> body) override;
    void stop() override;

    // When the next tick falls due; none while stopped.
    std::optional<Clock::time_point> nextDeadline() const;

    struct State;

  private:
    // Deletes the driver at once on its own thread, from any other at its next turn there.
    struct DriverDeleter {
        void operator()(QObject* driver) const;
    };

    // The driver, made when first asked for while the application object exists.
    QObject* driver();
    void rearm();

    std::shared_ptr<State> state_;
    std::mutex driverLock_;
    std::unique_ptr<QObject, DriverDeleter> driver_;
};

}  // namespace ruzovired
